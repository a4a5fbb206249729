#include "data/SearchResultCopy.h"

#include "data/Connection.h"

#include <QUuid>

#include <array>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace SearchResultCopy {

QString runKey()
{
    static const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return key;
}

QString ReportQuery()
{
    return QStringLiteral("SELECT Title1, Title2, DocDate, FollowUpDate, Bookmark, Remarks, FileNumber, FilePath "
                          "FROM PrintSearchResult WHERE PrintKey = ? ORDER BY SeqNo");
}

namespace {

// On SQLite, one prepared row statement stepped once per row, with the texts
// bound as UTF-8: the database is in this process, so there are no round
// trips to save, and a long list copies without an object per value.
bool writeSqlite(DbConnection &connection, const QString &key, int rowCount,
                 const std::function<QString(int row, int column)> &cell, QString *error)
{
    sqlite3 *db = connection.sqliteHandle();
    if (!db) {
        if (error)
            *error = QStringLiteral("The SQLite connection cannot be reached.");
        return false;
    }
    const QByteArray sql = QByteArrayLiteral("INSERT INTO PrintSearchResult (PrintKey, Title1, Title2, DocDate, "
                                             "FollowUpDate, Bookmark, Remarks, FileNumber, FilePath) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt *stmt = nullptr;
    auto fail = [&] {
        if (error)
            *error = describeSqliteError(db);
        sqlite3_finalize(stmt);
        return false;
    };
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        return fail();
    const QByteArray keyText = key.toUtf8();
    if (sqlite3_bind_text(stmt, 1, keyText.constData(), int(keyText.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        return fail();
    std::array<QByteArray, ColumnCount> texts;
    for (int row = 0; row < rowCount; ++row) {
        for (int column = 0; column < ColumnCount; ++column) {
            // An empty text is stored as one, never as NULL.
            texts[size_t(column)] = cell(row, column).toUtf8();
            const QByteArray &t = texts[size_t(column)];
            if (sqlite3_bind_text(stmt, column + 2, t.isNull() ? "" : t.constData(), int(t.size()), SQLITE_STATIC)
                != SQLITE_OK)
                return fail();
        }
        if (sqlite3_step(stmt) != SQLITE_DONE || sqlite3_reset(stmt) != SQLITE_OK)
            return fail();
    }
    sqlite3_finalize(stmt);
    return true;
}

// On PostgreSQL the rows stream to the server in one COPY, each value in
// COPY's text form, inside the print's transaction: one round trip in place
// of one per block of rows.
bool writePostgres(DbConnection &connection, const QString &key, int rowCount,
                   const std::function<QString(int row, int column)> &cell, QString *error)
{
    pg_conn *pg = connection.postgresHandle();
    if (!pg) {
        if (error)
            *error = QStringLiteral("The PostgreSQL connection cannot be reached.");
        return false;
    }
    PGresult *start = PQexec(pg, "COPY PrintSearchResult (PrintKey, Title1, Title2, DocDate, FollowUpDate, "
                                 "Bookmark, Remarks, FileNumber, FilePath) FROM STDIN");
    const bool copying = PQresultStatus(start) == PGRES_COPY_IN;
    if (!copying) {
        if (error)
            *error = describePostgresError(start, pg);
        PQclear(start);
        return false;
    }
    PQclear(start);

    // A value in COPY's text form: the backslash, tab and line breaks escaped.
    auto put = [](QByteArray &out, const QByteArray &value) {
        for (const char c : value) {
            switch (c) {
            case '\\': out.append("\\\\"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            default: out.append(c);
            }
        }
    };
    const QByteArray keyText = key.toUtf8();
    QByteArray buffer;
    bool sent = true;
    for (int row = 0; sent && row < rowCount; ++row) {
        put(buffer, keyText);
        for (int column = 0; column < ColumnCount; ++column) {
            buffer.append('\t');
            put(buffer, cell(row, column).toUtf8()); // an empty text stays one, never NULL
        }
        buffer.append('\n');
        if (buffer.size() >= 1 << 16 || row == rowCount - 1) {
            sent = PQputCopyData(pg, buffer.constData(), int(buffer.size())) == 1;
            buffer.clear();
        }
    }
    if (PQputCopyEnd(pg, sent ? nullptr : "the rows could not be sent") != 1)
        sent = false;
    bool ok = sent;
    QString failure = sent ? QString() : describePostgresError(nullptr, pg);
    while (PGresult *result = PQgetResult(pg)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && ok) {
            ok = false;
            failure = describePostgresError(result, pg);
        }
        PQclear(result);
    }
    if (!ok && error)
        *error = failure;
    return ok;
}

} // namespace

bool Write(DbConnection &connection, const QString &key, int rowCount,
           const std::function<QString(int row, int column)> &cell, QString *error)
{
    // This key's earlier rows, and those of prints that ended long ago (a
    // report reads its rows right after they are committed).
    const QString clear = connection.isPostgres()
        ? QStringLiteral("DELETE FROM PrintSearchResult WHERE PrintKey = ? OR PrintedAt < now() - interval '1 day'")
        : QStringLiteral("DELETE FROM PrintSearchResult WHERE PrintKey = ? OR PrintedAt < datetime('now', '-1 day')");
    if (!connection.beginSave(QStringLiteral("PrintSearchResult"), error))
        return false;
    bool ok = connection.execute(clear, {key}, error);

    if (ok)
        ok = connection.isPostgres() ? writePostgres(connection, key, rowCount, cell, error)
                                     : writeSqlite(connection, key, rowCount, cell, error);
    ok = ok && connection.commitTrans(error);
    if (!ok)
        connection.rollbackTrans();
    return ok;
}

} // namespace SearchResultCopy

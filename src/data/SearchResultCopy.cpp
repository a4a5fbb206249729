#include "data/SearchResultCopy.h"

#include "data/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <array>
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
            *error = QString::fromUtf8(sqlite3_errmsg(db));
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

    if (ok && !connection.isPostgres()) {
        ok = writeSqlite(connection, key, rowCount, cell, error);
        rowCount = 0; // written
    }

    // Rows go in blocks of this many per statement, so that a shared
    // database gets few round trips.
    constexpr int kBlock = 100;
    auto insertText = [](int rows) {
        QString sql = QStringLiteral("INSERT INTO PrintSearchResult (PrintKey, Title1, Title2, DocDate, FollowUpDate, "
                                     "Bookmark, Remarks, FileNumber, FilePath) VALUES ");
        for (int i = 0; i < rows; ++i)
            sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        return sql;
    };
    if (ok) {
        QSqlQuery full(connection.database());
        bool prepared = false;
        for (int start = 0; ok && start < rowCount; start += kBlock) {
            const int n = std::min(kBlock, rowCount - start);
            QSqlQuery partial(connection.database());
            QSqlQuery &q = n == kBlock ? full : partial;
            if (n != kBlock || !prepared) {
                if (!q.prepare(insertText(n))) {
                    if (error)
                        *error = describeError(q.lastError());
                    ok = false;
                    break;
                }
                prepared = prepared || n == kBlock;
            }
            for (int row = start; row < start + n; ++row) {
                q.addBindValue(key);
                for (int column = 0; column < ColumnCount; ++column) {
                    // An empty text is stored as one, never as NULL.
                    const QString text = cell(row, column);
                    q.addBindValue(text.isNull() ? QStringLiteral("") : text);
                }
            }
            if (!q.exec()) {
                if (error)
                    *error = describeError(q.lastError());
                ok = false;
            }
        }
    }
    ok = ok && connection.commitTrans(error);
    if (!ok)
        connection.rollbackTrans();
    return ok;
}

} // namespace SearchResultCopy

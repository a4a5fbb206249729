#include "data/SearchResultCopy.h"

#include "data/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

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

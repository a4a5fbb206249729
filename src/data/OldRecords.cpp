#include "data/OldRecords.h"

#include "data/Connection.h"
#include "data/GenMod.h"

namespace OldRecords {

namespace {
// Runs sql (one value bound: the cut-off, or none) and calls each with the
// IndexID (when selected first) and the trimmed FilePath of every row.
bool readRows(const QString &sql, const QVariantList &params,
              const std::function<void(qint32, const QString &)> &each, QString *error)
{
    RecordSet rs;
    if (!rs.open(gConnection, sql, params, error))
        return false;
    const bool withId = rs.columnCount() > 1;
    while (rs.next())
        each(withId ? rs.value(0).toInt() : 0, TrimSpaces(rs.value(withId ? 1 : 0).toString()));
    if (!rs.readError().isEmpty()) {
        *error = rs.readError();
        return false;
    }
    return true;
}
} // namespace

bool Begin(QString *error)
{
    if (!gConnection->beginSave(QStringLiteral("Tavelin"), error))
        return false;
    // PostgreSQL: for this transaction only. SQLite: the deletion changes
    // pages all over the table and its indexes; a page cache of 64 MiB holds
    // those of a few hundred thousand records, so that each is written once,
    // at the commit, not again and again as the cache overflows (for this
    // connection only, which goes at the end of the purge).
    const QString setting = gConnection->isPostgres()
        ? QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = 0")
        : QStringLiteral("PRAGMA cache_size = -65536");
    if (!gConnection->execute(setting, {}, error)) {
        gConnection->rollbackTrans();
        return false;
    }
    return true;
}

bool ReadOld(const QDate &cutoff, QList<qint32> *indexIds, QStringList *paths, QString *error)
{
    indexIds->clear();
    paths->clear();
    return readRows(QStringLiteral("SELECT IndexID, FilePath FROM Tavelin WHERE DocDate < ? ORDER BY DocDate, IndexID"),
                    {cutoff},
                    [indexIds, paths](qint32 id, const QString &path) {
                        indexIds->append(id);
                        paths->append(path);
                    },
                    error);
}

bool ReadKeptPaths(const QDate &cutoff, const std::function<void(const QString &)> &each, QString *error)
{
    // Every row that the deletion leaves, a row without a date included.
    return readRows(QStringLiteral("SELECT FilePath FROM Tavelin WHERE NOT (DocDate < ?) OR DocDate IS NULL"),
                    {cutoff}, [&each](qint32, const QString &path) { each(path); }, error);
}

bool ReadAll(const std::function<void(qint32, const QString &)> &each, QString *error)
{
    return readRows(QStringLiteral("SELECT IndexID, FilePath FROM Tavelin"), {}, each, error);
}

int Count(const QDate &cutoff)
{
    return GetFieldValue(QStringLiteral("Count(IndexID)"), QStringLiteral("Tavelin WHERE DocDate < ?"), {cutoff})
        .toInt();
}

bool Delete(const QDate &cutoff, QString *error)
{
    return gConnection->execute(QStringLiteral("DELETE FROM Tavelin WHERE DocDate < ?"), {cutoff}, error);
}

} // namespace OldRecords

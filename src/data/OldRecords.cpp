#include "data/OldRecords.h"

#include "data/Connection.h"
#include "data/GenMod.h"

namespace OldRecords {

namespace {
bool readPaths(const QString &sql, const QDate &cutoff, const std::function<void(const QString &)> &each,
               QString *error)
{
    RecordSet rs;
    if (!rs.open(gConnection, sql, {cutoff}, error))
        return false;
    while (rs.next())
        each(TrimSpaces(rs.value(0).toString()));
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

bool ReadPaths(const QDate &cutoff, QStringList *paths, QString *error)
{
    paths->clear();
    return readPaths(QStringLiteral("SELECT FilePath FROM Tavelin WHERE DocDate < ? ORDER BY DocDate, IndexID"), cutoff,
                     [paths](const QString &path) { paths->append(path); }, error);
}

bool ReadKeptPaths(const QDate &cutoff, const std::function<void(const QString &)> &each, QString *error)
{
    // Every row that the deletion leaves, a row without a date included.
    return readPaths(QStringLiteral("SELECT FilePath FROM Tavelin WHERE NOT (DocDate < ?) OR DocDate IS NULL"), cutoff,
                     each, error);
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

#include "data/OldRecords.h"

#include "data/Connection.h"
#include "data/GenMod.h"

namespace OldRecords {

namespace {
bool readPaths(const QString &sql, const QDate &cutoff, QStringList *paths, QString *error)
{
    paths->clear();
    RecordSet rs;
    if (!rs.open(gConnection, sql, {cutoff}, error))
        return false;
    while (rs.next())
        paths->append(TrimSpaces(rs.value(0).toString()));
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
    if (gConnection->isPostgres()
        && !gConnection->execute(QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = 0"), {}, error)) {
        gConnection->rollbackTrans();
        return false;
    }
    return true;
}

bool ReadPaths(const QDate &cutoff, QStringList *paths, QString *error)
{
    return readPaths(QStringLiteral("SELECT FilePath FROM Tavelin WHERE DocDate < ? ORDER BY DocDate, IndexID"), cutoff,
                     paths, error);
}

bool ReadKeptPaths(const QDate &cutoff, QStringList *paths, QString *error)
{
    // Every row that the deletion leaves, a row without a date included.
    return readPaths(QStringLiteral("SELECT FilePath FROM Tavelin WHERE NOT (DocDate < ?) OR DocDate IS NULL"), cutoff,
                     paths, error);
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

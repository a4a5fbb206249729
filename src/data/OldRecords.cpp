#include "data/OldRecords.h"

#include "data/Connection.h"
#include "data/GenMod.h"

namespace OldRecords {

bool ReadPaths(const QDate &cutoff, QStringList *paths, QString *error)
{
    paths->clear();
    RecordSet rs;
    if (!rs.open(gConnection,
                 QStringLiteral("SELECT FilePath FROM Tavelin WHERE DocDate < ? ORDER BY DocDate, IndexID"),
                 {cutoff}, error))
        return false;
    while (rs.next())
        paths->append(TrimSpaces(rs.value(0).toString()));
    if (!rs.readError().isEmpty()) {
        *error = rs.readError();
        return false;
    }
    return true;
}

bool ReadPathsStillNamed(const QDate &cutoff, QSet<QString> *paths, QString *error)
{
    paths->clear();
    // One pass over the kept records, each path looked up among the old
    // records' paths; spaces only are trimmed, as TrimSpaces does.
    const QString sql = gConnection->isPostgres()
        ? QStringLiteral("SELECT DISTINCT btrim(FilePath, ' ') FROM Tavelin WHERE DocDate >= ? "
                         "AND btrim(FilePath, ' ') IN (SELECT btrim(FilePath, ' ') FROM Tavelin WHERE DocDate < ?)")
        : QStringLiteral("SELECT DISTINCT trim(FilePath, ' ') FROM Tavelin WHERE DocDate >= ? "
                         "AND trim(FilePath, ' ') IN (SELECT trim(FilePath, ' ') FROM Tavelin WHERE DocDate < ?)");
    RecordSet rs;
    if (!rs.open(gConnection, sql, {cutoff, cutoff}, error))
        return false;
    while (rs.next())
        paths->insert(rs.value(0).toString());
    if (!rs.readError().isEmpty()) {
        *error = rs.readError();
        return false;
    }
    return true;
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

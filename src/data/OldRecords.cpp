#include "data/OldRecords.h"

#include "data/Connection.h"
#include "data/GenMod.h"

#include <QThread>

#include <limits>

#include <utility>
#include <vector>

namespace OldRecords {

namespace {

// Rows read whole before they are handed on: a batch of the key order.
constexpr int kBatch = 10000;

// SQLite's busy handler sleeps at most 100 ms between two tries; the lock is
// left free for more than twice that.
constexpr int kLongestBusySleepMs = 100;
constexpr int kFreeLockMs = 2 * kLongestBusySleepMs + 50;

// Runs the batch statement (the cut-off, when given, then the last key read
// and the batch size bound) until a batch comes back short. The first bound
// lies below every key, outside the key column's own type: the statement
// takes it as a BIGINT (PostgreSQL would take it as the column's INTEGER).
bool readBatches(const QString &sql, const QVariantList &fixed, const Row &each, QString *error)
{
    std::vector<std::pair<qint32, QString>> rows;
    rows.reserve(kBatch);
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        rows.clear();
        {
            RecordSet rs;
            if (!rs.open(gConnection, sql, QVariantList(fixed) << after << kBatch, error))
                return false;
            while (rs.next())
                rows.emplace_back(rs.value(0).toInt(), TrimSpaces(rs.value(1).toString()));
            if (!rs.readError().isEmpty()) {
                *error = rs.readError();
                return false;
            }
        }
        for (const auto &[id, path] : rows)
            if (!each(id, path))
                return false;
        if (int(rows.size()) < kBatch)
            return true;
        after = rows.back().first;
    }
}

bool dataVersion(qint64 *version, QString *error)
{
    RecordSet rs;
    if (!rs.open(gConnection, QStringLiteral("PRAGMA data_version"), {}, error))
        return false;
    if (!rs.next()) {
        *error = rs.readError();
        return false;
    }
    *version = rs.value(0).toLongLong();
    return true;
}

} // namespace

bool Begin(QString *error)
{
    if (!gConnection->beginSave(QStringLiteral("Tavelin"), error))
        return false;
    if (gConnection->isPostgres())
        return true;
    // SQLite: the deletion changes pages all over the table and its indexes;
    // a page cache of 64 MiB holds those of a few hundred thousand records,
    // so that each is written once, at the commit, not again and again as
    // the cache overflows (for this connection only, which goes at the end
    // of the purge).
    if (!gConnection->execute(QStringLiteral("PRAGMA cache_size = -65536"), {}, error)) {
        gConnection->rollbackTrans();
        return false;
    }
    return true;
}

bool BeginAgain(QString *error)
{
    if (gConnection->isPostgres())
        return Begin(error);
    QElapsedTimer waited;
    waited.start();
    qint64 seen = 0;
    if (!dataVersion(&seen, error))
        return false;
    for (;;) {
        QThread::msleep(kFreeLockMs);
        if (!Begin(error))
            return false;
        qint64 now = 0;
        if (!dataVersion(&now, error)) {
            gConnection->rollbackTrans();
            return false;
        }
        if (now == seen)
            return true;
        // Another connection committed meanwhile: more saves may be waiting.
        gConnection->rollbackTrans();
        seen = now;
        if (waited.elapsed() > CommandTimeout::milliseconds()) {
            *error = lockWaitMessage();
            return false;
        }
    }
}

bool ReadOld(const QDate &cutoff, QList<qint32> *indexIds, QStringList *paths, QString *error)
{
    indexIds->clear();
    paths->clear();
    RecordSet rs;
    if (!rs.open(gConnection,
                 QStringLiteral("SELECT IndexID, FilePath FROM Tavelin WHERE DocDate < ? ORDER BY DocDate, IndexID"),
                 {cutoff}, error))
        return false;
    while (rs.next()) {
        indexIds->append(rs.value(0).toInt());
        paths->append(TrimSpaces(rs.value(1).toString()));
    }
    if (!rs.readError().isEmpty()) {
        *error = rs.readError();
        return false;
    }
    return true;
}

bool ReadKept(const QDate &cutoff, const Row &each, QString *error)
{
    // Every row that the deletion leaves, a row without a date included.
    return readBatches(QStringLiteral("SELECT IndexID, FilePath FROM Tavelin WHERE (NOT (DocDate < ?) OR DocDate IS "
                                      "NULL) AND IndexID > CAST(? AS BIGINT) ORDER BY IndexID LIMIT ?"),
                       {cutoff}, each, error);
}

bool ReadAll(const Row &each, QString *error)
{
    return readBatches(QStringLiteral("SELECT IndexID, FilePath FROM Tavelin WHERE IndexID > CAST(? AS BIGINT) "
                                      "ORDER BY IndexID LIMIT ?"),
                       {}, each, error);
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

KeepAlive::KeepAlive()
{
    if (gConnection && gConnection->isPostgres())
        m_interval = CommandTimeout::idleLimitMilliseconds() / 3;
    m_since.start();
}

bool KeepAlive::Between(QString *error)
{
    if (m_interval <= 0 || m_since.elapsed() < m_interval)
        return true;
    if (!gConnection->execute(QStringLiteral("SELECT 1"), {}, error))
        return false;
    m_since.restart();
    return true;
}

} // namespace OldRecords

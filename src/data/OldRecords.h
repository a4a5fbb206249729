#pragma once
#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The index records dated before a cut-off day (DocDate strictly earlier than
// that day), for the purge of old records. Everything runs on gConnection,
// which the caller has opened.
namespace OldRecords {

// Begins the purge's transaction with the save lock of the index records, so
// that no workstation saves a record (which might name a file about to go)
// meanwhile. The session keeps its idle limit: long work in between keeps
// the transaction alive through a KeepAlive.
bool Begin(QString *error);

// Begins such a transaction again right after the purge's own commit, once
// every save that was waiting for the lock at the commit has had its turn:
// PostgreSQL grants the waiting requests first. SQLite's busy handler keeps
// no queue, so the lock is left free for longer than twice the handler's
// longest sleep, until such a pause passes in which no other connection
// committed. Gives up after the command time-out.
bool BeginAgain(QString *error);

// The IndexID and the file path (trimmed) of every such record, oldest
// first.
bool ReadOld(const QDate &cutoff, QList<qint32> *indexIds, QStringList *paths, QString *error);

// Calls each with the IndexID and the trimmed file path of every record that
// the purge keeps (ReadKept) or of every index record (ReadAll). The rows come
// in batches, each read whole before each sees its rows, so that each may
// take its time and send statements (a KeepAlive) in between. each answers
// false to stop the reading; the call then answers false too, *error left
// to each.
using Row = std::function<bool(qint32 indexId, const QString &path)>;
bool ReadKept(const QDate &cutoff, const Row &each, QString *error);
bool ReadAll(const Row &each, QString *error);

// The number of such records through GetFieldValue, which shows its own
// error; 0 when the count cannot be read.
int Count(const QDate &cutoff);

// Deletes every such record in one statement.
bool Delete(const QDate &cutoff, QString *error);

// Keeps an open transaction from being ended for idling while files are
// worked on between its statements: on PostgreSQL, Between sends a trivial
// statement whenever a third of the session's idle limit has passed since
// the last one. A workstation frozen in the middle still loses its
// transaction, and its lock, within the limit. SQLite has no such limit.
class KeepAlive
{
public:
    KeepAlive();
    // Between two files. False, with *error, when the statement failed: the
    // transaction is gone, and nothing more may be done under it.
    bool Between(QString *error);

private:
    QElapsedTimer m_since;
    qint64 m_interval = 0; // 0: nothing to keep alive
};

} // namespace OldRecords

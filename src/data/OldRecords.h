#pragma once
#include <QDate>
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
// meanwhile. On PostgreSQL the server does not end the session for idling
// inside this transaction, however long the files take.
bool Begin(QString *error);

// The IndexID and the file path (trimmed) of every such record, oldest
// first.
bool ReadOld(const QDate &cutoff, QList<qint32> *indexIds, QStringList *paths, QString *error);

// Calls each with the file path of every record that the purge keeps,
// trimmed.
bool ReadKeptPaths(const QDate &cutoff, const std::function<void(const QString &)> &each, QString *error);

// Calls each with the IndexID and the file path (trimmed) of every index
// record.
bool ReadAll(const std::function<void(qint32, const QString &)> &each, QString *error);

// The number of such records through GetFieldValue, which shows its own
// error; 0 when the count cannot be read.
int Count(const QDate &cutoff);

// Deletes every such record in one statement.
bool Delete(const QDate &cutoff, QString *error);

} // namespace OldRecords

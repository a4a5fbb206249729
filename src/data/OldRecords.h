#pragma once
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

// The index records dated before a cut-off day (DocDate strictly earlier than
// that day), for the purge of old records. Everything runs on gConnection,
// which the caller has opened.
namespace OldRecords {

// The file path of every such record, trimmed, oldest first.
bool ReadPaths(const QDate &cutoff, QStringList *paths, QString *error);

// The paths (trimmed) that both such a record and a record kept by the purge
// name: their files must stay.
bool ReadPathsStillNamed(const QDate &cutoff, QSet<QString> *paths, QString *error);

// The number of such records through GetFieldValue, which shows its own
// error; 0 when the count cannot be read.
int Count(const QDate &cutoff);

// Deletes every such record in one statement.
bool Delete(const QDate &cutoff, QString *error);

} // namespace OldRecords

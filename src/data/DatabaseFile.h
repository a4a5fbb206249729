#pragma once
#include <QString>

// Work on the SQLite database file itself rather than through the program's
// connection: a consistent copy of it, and its check and compaction in place.
// Each step opens a connection of its own to the file and closes it again,
// and waits for another connection's write to end as long as the command
// time-out allows (CommandTimeout).
namespace DatabaseFile {

// The name of the copy in the backup folder.
inline constexpr char BackupName[] = "Backup.db";

// The beginning of the name of a backup's work file in the backup folder,
// followed by six letters or digits (and "-journal" for its journal).
inline constexpr char PartialPrefix[] = "Backup.db.tavelin-partial-";

enum class BackupResult {
    Taken,   // folder/Backup.db now holds a sound copy
    Damaged, // the copy failed its integrity check: the database is damaged
    Failed,  // *error says why
};

// Writes a consistent snapshot of the database into folder/Backup.db, also
// while other connections write to it. Work files that earlier backups left
// in the folder (killed half-way) are removed first. The copy is written
// under a work name in the folder, checked (PRAGMA integrity_check), flushed
// to disk and only then renamed over an earlier Backup.db. Unless it was
// taken, an earlier Backup.db is left as it was and neither the work file nor
// its journal stays behind.
BackupResult Backup(const QString &database, const QString &folder, QString *error);

enum class CheckResult {
    Sound,   // the check found nothing (or only damaged indexes, now rebuilt) and the file was compacted
    Damaged, // the check found faults (the first ten in *text); nothing was written to the file
    Failed,  // the check or the compaction failed (*text says why); the file is as it was
};

// Checks the database's integrity. When every finding lies in an index, the
// indexes are rebuilt and checked again in one transaction, which is kept
// only when the second check passes. A sound file is then compacted in
// place. The compaction runs as one transaction: when it fails (the file is
// busy, the disk full) the file keeps its content.
CheckResult CheckAndCompact(const QString &database, QString *text);

} // namespace DatabaseFile

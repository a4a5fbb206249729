#pragma once
#include <QString>

// Work on the SQLite database file itself rather than through the program's
// connection: a consistent copy of it, and its check and compaction in place.
// Each step opens a connection of its own to the file and closes it again.
namespace DatabaseFile {

// How long a step waits for another connection's write to the file to end
// before it gives up (default: the command time-out of 100 seconds).
void setBusyTimeout(int milliseconds);

// The name of the copy in the backup folder.
inline constexpr char BackupName[] = "Backup.db";

// Writes a consistent snapshot of the database into folder/Backup.db, also
// while other connections write to it. The copy is written under a
// temporary name in the folder, flushed to disk and only then renamed over
// an earlier Backup.db. On failure *error holds the description, an earlier
// Backup.db is left as it was and no temporary file stays behind.
bool Backup(const QString &database, const QString &folder, QString *error);

enum class CheckResult {
    Sound,   // the check found nothing and the file was compacted
    Damaged, // the check found faults (listed in *text); the file was not touched
    Failed,  // the check or the compaction failed (*text says why); the file is as it was
};

// Checks the database's integrity and, when it is sound, compacts it in
// place. The compaction runs as one transaction: when it fails (the file is
// busy, the disk full) the file keeps its content.
CheckResult CheckAndCompact(const QString &database, QString *text);

} // namespace DatabaseFile

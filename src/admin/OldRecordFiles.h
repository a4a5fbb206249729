#pragma once
#include "admin/PurgePlan.h"
#include "platform/FileIdentity.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The files of the index records that a purge deletes. Each is first moved
// aside, in its own folder under its name with an ending of the program's
// own, while the records' deletion is not yet committed; then deleted once it
// is, or put back when it is not. What is moved aside is written down first
// (a PurgePlan), so that a purge ended at any moment is settled later.
class OldRecordFiles
{
public:
    // The ending of a file moved aside ("s.pdf.tavelin-purged").
    static QString asideEnding();

    // Notes a path that a record kept by the purge names: its file stays,
    // however either path is spelt. When that path cannot be examined, the
    // old files of its name (or of the name its link points to) stay.
    void Keep(const QString &keptPath);
    // Decides which files the old records (their IndexIDs and trimmed
    // paths) leave to be moved aside: each file once, with every record
    // naming it, none that a kept path names. A file already missing counts
    // as gone. Moves nothing. A path that cannot be examined, or that names
    // a folder, is a failure: *error is "<path>: <reason>".
    bool Plan(const QList<qint32> &indexIds, const QStringList &oldPaths, QString *error);
    // Writes the plan of the chosen files (none: nothing to write) for the
    // database of the settings and the cut-off day, before any file moves.
    bool WritePlan(const DbSettings &settings, const QDate &cutoff, QString *error);
    // Moves aside the chosen files, then syncs their folders. A file gone
    // meanwhile counts as gone; a file whose aside name is taken is a
    // failure. On failure puts back what it moved (see PutBack) and sets
    // *error to "<path>: <reason>" (with a line for each file that stays
    // aside).
    bool MoveAside(QString *error);
    // Puts every moved file back; on failure *error has a line
    // "<path>: <reason>" for each file left aside.
    bool PutBack(QString *error);
    // Deletes the moved files; on failure *error has a line "<path>:
    // <reason>" for each file that stays.
    bool DeleteMoved(QString *error);
    // PutBack and DeleteMoved remove the plan once no file of it is left
    // aside; otherwise it stays for the next login to settle.

private:
    bool isKept(const QString &path, const FileIdentity::Identity &id) const;
    // Syncs the folders of the moved files, each once.
    bool syncFolders(QString *error) const;
    // After PutBack or DeleteMoved: the plan goes when nothing is left aside.
    bool finish(QStringList failures, QString *error);

    // The files that kept records name, by device and inode.
    QSet<std::pair<quint64, quint64>> m_keptFiles;
    // The names (case folded) of kept files that could not be examined.
    QSet<QString> m_unexaminedNames;
    // The chosen files, and which of them were moved aside.
    PurgePlan m_plan;
    QString m_planFile; // written, and not yet removed
    std::vector<int> m_moved;
};

// Settles the files of a plan whose purge did not finish: a file goes back
// to its path unless every record that named it is gone and no record names
// its path (the same trimmed text, or the same file); otherwise it is
// deleted. Only a file set aside under the plan's device and inode is
// touched. Safe to repeat.
class PlanSettlement
{
public:
    explicit PlanSettlement(const PurgePlan &plan);
    // Each index record as it is now (IndexID and trimmed path).
    void Record(qint32 indexId, const QString &path);
    // Settles every file. Answers the lines "<path>: <reason>" of the files
    // not settled: empty when the plan is done with.
    QStringList Settle();

private:
    void markNamed(const QString &path);
    int entryOfResolved(const QString &resolved);

    const PurgePlan &m_plan;
    std::vector<bool> m_keep;
    QSet<qint32> m_planIds;
    QSet<qint32> m_presentIds;
    QHash<QString, int> m_byPath;
    QHash<std::pair<quint64, quint64>, int> m_byIdentity;
    QHash<QString, QList<int>> m_byName;       // file name as written
    QHash<QString, QList<int>> m_byFoldedName; // file name case folded
    QHash<QString, int> m_byResolved;          // made on first need
    bool m_resolvedMade = false;
};

// Points of a purge and of its settling at which the tests end the process.
namespace PurgeSteps {
enum class Step {
    PlanWritten, // the plan is on the disk, no file moved yet
    SetAside,    // one more file moved aside (done: how many)
    Committed,   // the records' deletion committed
    Deleted,     // one more moved file deleted
    Settled,     // one more file of a plan put back or deleted
};
void setHandler(std::function<void(Step step, int done)> handler);
void Reached(Step step, int done = 0);
} // namespace PurgeSteps

#pragma once
#include "admin/PurgePlan.h"
#include "admin/PurgeSteps.h"
#include "platform/FileIdentity.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Called between two files of a long job: false, with *error, when the job
// must stop at once (the database transaction that holds the lock is gone).
using BetweenFiles = std::function<bool(QString *error)>;
// Told how many files of a job are done, of how many.
using FilesDone = std::function<void(int done, int total)>;

// A folder as it is now, as a plan records it (error: why it cannot be
// looked at).
struct FolderNow
{
    int error = 0;
    quint64 device = 0;
    PurgePlan::FolderId id;
};
FolderNow lookAtFolder(const QString &folder);

// "<first 20 lines>\nand N more": a list of files as a message shows it.
QString ListedFiles(const QStringList &lines);

// The files of the index records that a purge deletes. Each is first moved
// aside, in its own folder under its name with an ending of the program's
// own, while the records' deletion is not yet committed; then decided once
// it is (PlanSettlement), or put back when it is not. What is moved aside is
// written down first (a PurgePlan), so that a purge ended at any moment is
// settled later. A path that is not absolute names no file here.
class OldRecordFiles
{
public:
    // The ending of a file moved aside ("s.pdf.tavelin-purged").
    static QString asideEnding();

    explicit OldRecordFiles(BetweenFiles between = {});

    // Notes a record that the purge keeps: its file stays, however either
    // path is spelt. When its path cannot be examined, or is not absolute,
    // the old files of its name (or of the name its link points to) stay.
    void Keep(qint32 indexId, const QString &keptPath);
    // Whether a record was seen by Keep with this very path: examining it
    // again tells nothing new.
    bool WasKept(qint32 indexId, const QString &path) const;
    // Decides which files the old records (their IndexIDs and trimmed
    // paths) leave to be moved aside: each file once, with every record
    // naming it, none that a kept path names. A file already missing counts
    // as gone. Moves nothing. A path that cannot be examined, or that names
    // a folder, is a failure: *error is "<path>: <reason>".
    bool Plan(const QList<qint32> &indexIds, const QStringList &oldPaths, QString *error);
    // Writes the plan of the chosen files (none: nothing to write) for the
    // database and the cut-off day, before any file moves.
    bool WritePlan(const PurgePlan::Database &database, const QDate &cutoff, QString *error);

    // Why moving aside or putting back stopped.
    struct Trouble
    {
        QString reason;         // "<path>: <reason>", or the statement's error
        bool lockLost = false;  // a statement failed: nothing more was moved
                                // or put back, and the plan stays
        QStringList leftAside;  // "<path>: <reason>" of files still aside
    };
    // Moves aside the chosen files, then syncs their folders. A file gone
    // meanwhile counts as gone; a file whose aside name is taken is a
    // failure. On failure puts back what it moved (unless the lock was
    // lost) and tells why.
    bool MoveAside(Trouble *trouble);
    // Puts every moved file back, the plan removed once none is left aside.
    bool PutBack(Trouble *trouble);

    const PurgePlan &plan() const { return m_plan; }
    // The plan file written, until it is removed; empty when none.
    const QString &planFile() const { return m_planFile; }
    int planned() const { return int(m_plan.files.size()); }

private:
    bool isKept(const QString &path, const FileIdentity::Identity &id) const;
    bool between(QString *error) const { return !m_between || m_between(error); }
    // Syncs the folders of the moved files, each once.
    bool syncFolders(QString *error) const;

    BetweenFiles m_between;
    // The files that kept records name, by device and inode.
    QSet<std::pair<quint64, quint64>> m_keptFiles;
    // The names (case folded) of kept files that could not be examined.
    QSet<QString> m_unexaminedNames;
    // The kept records in key order, with a hash of the path each named.
    std::vector<std::pair<qint32, size_t>> m_keptRecords;
    size_t m_seed;
    // The chosen files, and which of them were moved aside.
    PurgePlan m_plan;
    QString m_planFile; // written, and not yet removed
    std::vector<int> m_moved;
};

// Settles the files of a plan: a file goes back to its path unless every
// record that named it is gone and no record names its path (the same
// trimmed text, or the same file); otherwise it is deleted. Only a file that
// is still the one set aside (the same inode, size and modification time) is
// touched; a file missing from its aside name counts as settled only in the
// folder it was set aside in. Safe to repeat.
class PlanSettlement
{
public:
    // step: what each settled file reports (a purge's own files, or an
    // earlier plan's).
    PlanSettlement(const PurgePlan &plan, PurgeSteps::Step step);
    // Records seen already with the same path, by the purge's first reading
    // of the records it kept: looked at no further.
    void SkipExamining(std::function<bool(qint32, const QString &)> seen) { m_seen = std::move(seen); }
    // Each index record as it is now (IndexID and trimmed path).
    void Record(qint32 indexId, const QString &path);
    // Whether none of the plan's records is present.
    bool RecordsDeleted() const { return m_presentIds.isEmpty(); }

    struct Result
    {
        QStringList unsettled; // "<path>: <reason>" of the files not settled
        QString stopped;       // the failure that stopped it, when one did
        bool done() const { return unsettled.isEmpty() && stopped.isEmpty(); }
    };
    // Settles every file, between two files asking between; stops when it
    // answers false (the files not reached stay as they are).
    Result Settle(const BetweenFiles &between = {}, const FilesDone &progress = {});

private:
    void makeIndexes();
    void markNamed(const QString &path);
    int entryOfResolved(const QString &resolved);
    // Whether a file missing from its aside name is known to be gone.
    bool folderIsTheSame(const PurgePlan::File &file, QString *why);

    const PurgePlan &m_plan;
    PurgeSteps::Step m_step;
    std::function<bool(qint32, const QString &)> m_seen;
    std::vector<bool> m_keep;
    bool m_indexesMade = false;
    QSet<qint32> m_planIds;
    QSet<qint32> m_presentIds;
    QHash<QString, int> m_byPath;
    QHash<std::pair<quint64, quint64>, int> m_byIdentity; // first version
    QHash<quint64, QList<int>> m_byInode;
    QHash<QString, QList<int>> m_byName;       // file name as written
    QHash<QString, QList<int>> m_byFoldedName; // file name case folded
    QHash<QString, int> m_byResolved;          // made on first need
    bool m_resolvedMade = false;
    // The folders of files missing from their aside names, as they are now.
    QHash<QString, FolderNow> m_folders;
};

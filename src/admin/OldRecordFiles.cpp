#include "admin/OldRecordFiles.h"

#include "platform/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

constexpr int kListedFiles = 20;

QString failure(const QByteArray &path, int code)
{
    return DurableFiles::SystemError(QFile::decodeName(path), code);
}

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

// Only an absolute path names a file here: a relative one would be taken
// from whatever folder the program was started in.
bool isAbsolute(const QString &path) { return path.startsWith(QLatin1Char('/')); }

// The name of the file a path names.
QString fileName(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The same, for comparing names without regard to letter case (as a file
// system that ignores case does).
QString foldedName(const QString &path) { return fileName(path).toCaseFolded(); }

// The folder that holds the file a path names ("." for a bare name).
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QByteArray asideName(const QString &path) { return QFile::encodeName(path + OldRecordFiles::asideEnding()); }

// The names (case folded) of the files that a path which cannot be examined
// may name: its own, and the one its link points to, if it is a link. A
// relative path is not looked at.
QStringList unexaminedNames(const QString &path)
{
    QStringList names{foldedName(path)};
    if (!isAbsolute(path))
        return names;
    char target[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    if (n > 0)
        names << foldedName(QFile::decodeName(QByteArray(target, int(n))));
    return names;
}

} // namespace

FolderNow lookAtFolder(const QString &folder)
{
    FolderNow now;
    const FileIdentity::Identity id = FileIdentity::Of(folder);
    struct statfs fs;
    if (!id.exists())
        now.error = id.error;
    else if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        now.error = errno;
    else
        now = {0, id.device, {id.inode, quint64(fs.f_type)}};
    return now;
}

namespace {
} // namespace

QString ListedFiles(const QStringList &lines)
{
    if (lines.size() <= kListedFiles)
        return lines.join(QLatin1Char('\n'));
    return QStringList(lines.mid(0, kListedFiles)).join(QLatin1Char('\n'))
        + QStringLiteral("\nand %1 more").arg(lines.size() - kListedFiles);
}

QString OldRecordFiles::asideEnding() { return QStringLiteral(".tavelin-purged"); }

OldRecordFiles::OldRecordFiles(BetweenFiles between)
    : m_between(std::move(between))
    , m_seed(QHashSeed::globalSeed())
{
}

void OldRecordFiles::Keep(qint32 indexId, const QString &keptPath)
{
    // Rows come in key order; one out of order is put in its place.
    const std::pair<qint32, size_t> record{indexId, qHash(keptPath, m_seed)};
    if (m_keptRecords.empty() || m_keptRecords.back().first < indexId)
        m_keptRecords.push_back(record);
    else
        m_keptRecords.insert(std::lower_bound(m_keptRecords.begin(), m_keptRecords.end(), record), record);
    if (keptPath.isEmpty())
        return;
    if (!isAbsolute(keptPath)) {
        m_unexaminedNames.insert(foldedName(keptPath));
        return;
    }
    const FileIdentity::Identity id = FileIdentity::Of(keptPath);
    if (id.exists()) {
        m_keptFiles.insert(id.key());
    } else if (id.state == FileIdentity::Identity::State::Unknown) {
        for (const QString &name : unexaminedNames(keptPath))
            m_unexaminedNames.insert(name);
    }
}

bool OldRecordFiles::WasKept(qint32 indexId, const QString &path) const
{
    const auto it = std::lower_bound(m_keptRecords.begin(), m_keptRecords.end(), std::pair<qint32, size_t>{indexId, 0});
    return it != m_keptRecords.end() && it->first == indexId && it->second == qHash(path, m_seed);
}

bool OldRecordFiles::isKept(const QString &path, const FileIdentity::Identity &id) const
{
    return (id.exists() && m_keptFiles.contains(id.key()))
        || (!m_unexaminedNames.isEmpty() && m_unexaminedNames.contains(foldedName(path)));
}

bool OldRecordFiles::Plan(const QList<qint32> &indexIds, const QStringList &oldPaths, QString *error)
{
    m_plan.files.clear();
    m_plan.folders.clear();
    m_moved.clear();
    // One file is one name in one folder, however the path spells the
    // folder. Two paths name one such entry only when they reach the same
    // file; only then are their folders compared (hard links are distinct
    // entries), so that the folders' identities are looked up on that rare
    // occasion alone.
    QMultiHash<std::pair<quint64, quint64>, size_t> byFile;
    QHash<QString, quint32> folders;
    const auto folderKey = [](const QString &path, std::pair<quint64, quint64> *key) {
        const FileIdentity::Identity folder = FileIdentity::Of(folderOf(path));
        *key = folder.key();
        return folder.exists();
    };
    for (qsizetype i = 0; i < oldPaths.size(); ++i) {
        if (!between(error))
            return false;
        const QString &path = oldPaths[i];
        if (path.isEmpty() || !isAbsolute(path))
            continue;
        // What is moved is the name itself: a link, not the file it points
        // to. For anything but a link that is the file a kept path may name.
        const QByteArray name = QFile::encodeName(path);
        const FileIdentity::Identity self = FileIdentity::OfName(path);
        if (self.state == FileIdentity::Identity::State::Missing)
            continue;
        if (!self.exists()) {
            *error = failure(name, self.error);
            return false;
        }
        const FileIdentity::Identity id = self.isLink ? FileIdentity::Of(path) : self;
        if (isKept(path, id))
            continue;
        if (id.isDirectory) {
            *error = failure(name, EISDIR);
            return false;
        }
        const std::pair<quint64, quint64> file = self.key();
        bool same = false;
        for (auto it = byFile.constFind(file); !same && it != byFile.constEnd() && it.key() == file; ++it) {
            const QString &other = m_plan.files[*it].path;
            std::pair<quint64, quint64> mine, theirs;
            if (fileName(other) == fileName(path) && folderKey(path, &mine) && folderKey(other, &theirs)
                && mine == theirs) {
                m_plan.files[*it].indexIds << indexIds.value(i);
                same = true;
            }
        }
        if (same)
            continue;
        // The folder as it is now: a file later missing from it is known to
        // be gone only while the folder is still this one.
        const QString folder = folderOf(path);
        auto known = folders.constFind(folder);
        if (known == folders.constEnd()) {
            const FolderNow now = lookAtFolder(folder);
            if (now.error != 0) {
                *error = failure(QFile::encodeName(folder), now.error);
                return false;
            }
            known = folders.insert(folder, quint32(m_plan.folders.size()));
            m_plan.folders.push_back(now.id);
        }
        byFile.insert(file, m_plan.files.size());
        PurgePlan::File entry;
        entry.path = path;
        entry.inode = self.inode;
        entry.size = self.size;
        entry.modifiedNs = self.modifiedNs;
        entry.folder = *known;
        entry.indexIds = {indexIds.value(i)};
        m_plan.files.push_back(std::move(entry));
    }
    return true;
}

bool OldRecordFiles::WritePlan(const PurgePlan::Database &database, const QDate &cutoff, QString *error)
{
    if (m_plan.files.empty())
        return true;
    m_plan.cutoff = cutoff;
    m_plan.database = database;
    if (!m_plan.Write(error))
        return false;
    m_planFile = PurgePlan::FileFor(m_plan.database);
    PurgeSteps::Reached(PurgeSteps::Step::PlanWritten);
    return true;
}

bool OldRecordFiles::MoveAside(Trouble *trouble)
{
    m_moved.reserve(m_plan.files.size());
    const auto stop = [this, trouble](const QString &reason, bool lockLost) {
        trouble->reason = reason;
        trouble->lockLost = lockLost;
        if (!lockLost) {
            Trouble back;
            PutBack(&back);
            trouble->lockLost = back.lockLost;
            trouble->leftAside = back.leftAside;
        } else {
            for (const int i : m_moved)
                trouble->leftAside << QDir::toNativeSeparators(m_plan.files[size_t(i)].path + asideEnding());
        }
        return false;
    };
    for (int i = 0; i < int(m_plan.files.size()); ++i) {
        QString error;
        if (!between(&error))
            return stop(error, true);
        const QByteArray name = QFile::encodeName(m_plan.files[size_t(i)].path);
        int code = DurableFiles::RenameWithoutReplacing(name, asideName(m_plan.files[size_t(i)].path));
        if (code == 0) {
            m_moved.push_back(i);
            PurgeSteps::Reached(PurgeSteps::Step::SetAside, int(m_moved.size()));
        } else if (code == ENOENT || code == ENOTDIR) {
            code = 0;
        }
        if (code != 0)
            return stop(failure(name, code), false);
    }
    QString error;
    if (!syncFolders(&error))
        return stop(error, false);
    return true;
}

bool OldRecordFiles::syncFolders(QString *error) const
{
    QSet<QString> done;
    for (const int i : m_moved) {
        const QString folder = folderOf(m_plan.files[size_t(i)].path);
        if (!done.contains(folder)) {
            done.insert(folder);
            if (!DurableFiles::Sync(folder, true, error))
                return false;
        }
    }
    return true;
}

bool OldRecordFiles::PutBack(Trouble *trouble)
{
    // Last moved first: the path of an earlier one is then free again.
    while (!m_moved.empty()) {
        QString error;
        if (!between(&error)) {
            trouble->reason = error;
            trouble->lockLost = true;
            break;
        }
        const QString &path = m_plan.files[size_t(m_moved.back())].path;
        const QByteArray aside = asideName(path);
        if (const int code = DurableFiles::RenameWithoutReplacing(aside, QFile::encodeName(path)))
            trouble->leftAside.prepend(failure(aside, code));
        m_moved.pop_back();
    }
    if (trouble->lockLost) {
        for (const int i : m_moved)
            trouble->leftAside << QDir::toNativeSeparators(m_plan.files[size_t(i)].path + asideEnding());
        m_moved.clear();
        return false;
    }
    if (!trouble->leftAside.isEmpty())
        return false;
    // Back on the disk before the plan goes.
    QString error;
    if (!syncFolders(&error) || (!m_planFile.isEmpty() && !PurgePlan::Remove(m_planFile, m_plan.stamp, &error))) {
        trouble->leftAside << error;
        return false;
    }
    m_planFile.clear();
    return true;
}

// ---- settling a plan

PlanSettlement::PlanSettlement(const PurgePlan &plan, PurgeSteps::Step step)
    : m_plan(plan)
    , m_step(step)
    , m_keep(plan.files.size(), false)
{
}

void PlanSettlement::makeIndexes()
{
    // Made for the first record that is looked at: a purge deciding its own
    // files after saves of nobody else looks at none.
    m_indexesMade = true;
    for (int i = 0; i < int(m_plan.files.size()); ++i) {
        const PurgePlan::File &file = m_plan.files[size_t(i)];
        for (const qint32 id : file.indexIds)
            m_planIds.insert(id);
        m_byPath.insert(file.path, i);
        if (m_plan.isFirstVersion())
            m_byIdentity.insert({file.device, file.inode}, i);
        else
            m_byInode[file.inode] << i;
        m_byName[fileName(file.path)] << i;
        m_byFoldedName[foldedName(file.path)] << i;
    }
}

void PlanSettlement::Record(qint32 indexId, const QString &path)
{
    // A record seen before, with the same path, neither is one of the plan's
    // nor names one of its files.
    if (m_seen && m_seen(indexId, path))
        return;
    if (!m_indexesMade)
        makeIndexes();
    if (m_planIds.contains(indexId))
        m_presentIds.insert(indexId);
    if (path.isEmpty())
        return;
    if (const auto it = m_byPath.constFind(path); it != m_byPath.constEnd()) {
        m_keep[size_t(*it)] = true;
        return;
    }
    markNamed(path);
}

int PlanSettlement::entryOfResolved(const QString &resolved)
{
    if (!m_resolvedMade) {
        for (int i = 0; i < int(m_plan.files.size()); ++i)
            if (isAbsolute(m_plan.files[size_t(i)].path))
                m_byResolved.insert(FileIdentity::Resolved(m_plan.files[size_t(i)].path), i);
        m_resolvedMade = true;
    }
    return m_byResolved.value(resolved, -1);
}

void PlanSettlement::markNamed(const QString &path)
{
    const auto keepNamed = [this](const QStringList &names) {
        for (const QString &name : names)
            for (const int i : m_byFoldedName.value(name))
                m_keep[size_t(i)] = true;
    };
    // It cannot be told which file a relative path names: the files of its
    // name stay.
    if (!isAbsolute(path)) {
        keepNamed({foldedName(path)});
        return;
    }
    const FileIdentity::Identity id = FileIdentity::Of(path);
    if (id.exists()) {
        // A link to a file set aside, or another name of it.
        if (m_plan.isFirstVersion()) {
            if (const auto it = m_byIdentity.constFind(id.key()); it != m_byIdentity.constEnd())
                m_keep[size_t(*it)] = true;
            return;
        }
        for (const int i : m_byInode.value(id.inode)) {
            const PurgePlan::File &file = m_plan.files[size_t(i)];
            if (file.size == id.size && file.modifiedNs == id.modifiedNs)
                m_keep[size_t(i)] = true;
        }
        return;
    }
    if (id.state == FileIdentity::Identity::State::Unknown) {
        // It cannot be told which file it names: the files of its name, and
        // of the name its link points to, stay.
        keepNamed(unexaminedNames(path));
        return;
    }
    // Missing: the path of a file set aside, spelt otherwise, or a link to
    // it. Only such paths are resolved.
    const bool isLink = FileIdentity::OfName(path).isLink;
    if (!isLink && !m_byName.contains(fileName(path)))
        return;
    if (const int i = entryOfResolved(FileIdentity::Resolved(path)); i >= 0)
        m_keep[size_t(i)] = true;
}

bool PlanSettlement::folderIsTheSame(const PurgePlan::File &file, QString *why)
{
    // A folder that cannot be read, or another folder in its place (the
    // empty folder a share is mounted on), may not hold what it held.
    const QString folder = folderOf(file.path);
    auto now = m_folders.constFind(folder);
    if (now == m_folders.constEnd())
        now = m_folders.insert(folder, lookAtFolder(folder));
    if (now->error != 0) {
        *why = QString::fromLocal8Bit(std::strerror(now->error));
        return false;
    }
    const bool same = m_plan.isFirstVersion()
        ? now->device == file.device
        : now->id.inode == m_plan.folders[file.folder].inode
            && now->id.fileSystem == m_plan.folders[file.folder].fileSystem;
    if (!same)
        *why = QStringLiteral("its folder is not the one it was set aside in (a share that is not mounted?)");
    return same;
}

PlanSettlement::Result PlanSettlement::Settle(const BetweenFiles &between, const FilesDone &progress)
{
    Result result;
    QSet<QString> touchedFolders;
    const int total = int(m_plan.files.size());
    int done = 0;
    const auto settled = [&] {
        ++done;
        PurgeSteps::Reached(m_step, done);
    };
    // Last set aside first, as a purge puts its files back.
    for (int i = total - 1; i >= 0; --i) {
        if (progress)
            progress(total - 1 - i, total);
        QString error;
        if (between && !between(&error)) {
            result.stopped = error;
            break;
        }
        const PurgePlan::File &file = m_plan.files[size_t(i)];
        if (!isAbsolute(file.path)) {
            result.unsettled << failure(file.path, QStringLiteral("not an absolute path; no file of it is touched"));
            continue;
        }
        const QByteArray path = QFile::encodeName(file.path);
        const QByteArray aside = asideName(file.path);
        const FileIdentity::Identity atAside = FileIdentity::OfName(QFile::decodeName(aside));
        if (!atAside.exists()) {
            if (atAside.state != FileIdentity::Identity::State::Missing) {
                result.unsettled << failure(aside, atAside.error);
                continue;
            }
            // Gone (put back, deleted, or removed by somebody): settled,
            // when its folder is still the one it was set aside in.
            QString why;
            if (!folderIsTheSame(file, &why)) {
                result.unsettled << failure(file.path, why);
                continue;
            }
            settled();
            continue;
        }
        // Something else under that name is not ours to touch.
        const bool ours = m_plan.isFirstVersion()
            ? atAside.device == file.device && atAside.inode == file.inode
            : atAside.inode == file.inode && atAside.size == file.size && atAside.modifiedNs == file.modifiedNs;
        if (!ours) {
            result.unsettled << failure(QFile::decodeName(aside),
                                        QStringLiteral("another file than the one set aside has this name"));
            continue;
        }
        bool keep = m_keep[size_t(i)];
        for (qsizetype j = 0; !keep && j < file.indexIds.size(); ++j)
            keep = m_presentIds.contains(file.indexIds[j]);
        if (keep) {
            if (const int code = DurableFiles::RenameWithoutReplacing(aside, path)) {
                result.unsettled << failure(path, code);
                continue;
            }
        } else if (::unlink(aside.constData()) != 0 && errno != ENOENT) {
            result.unsettled << failure(aside, errno);
            continue;
        }
        touchedFolders.insert(folderOf(file.path));
        settled();
    }
    if (progress && result.stopped.isEmpty())
        progress(total, total);
    // What was put back or deleted is on the disk before the plan goes.
    for (const QString &folder : touchedFolders) {
        QString error;
        if (!DurableFiles::Sync(folder, true, &error))
            result.unsettled << error;
    }
    return result;
}

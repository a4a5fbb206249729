#include "admin/OldRecordFiles.h"

#include "platform/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString failure(const QByteArray &path, int code)
{
    return DurableFiles::SystemError(QFile::decodeName(path), code);
}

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
// may name: its own, and the one its link points to, if it is a link.
QStringList unexaminedNames(const QString &path)
{
    QStringList names{foldedName(path)};
    char target[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    if (n > 0)
        names << foldedName(QFile::decodeName(QByteArray(target, int(n))));
    return names;
}

std::function<void(PurgeSteps::Step, int)> g_stepHandler;

} // namespace

namespace PurgeSteps {
void setHandler(std::function<void(Step, int)> handler) { g_stepHandler = std::move(handler); }
void Reached(Step step, int done)
{
    if (g_stepHandler)
        g_stepHandler(step, done);
}
} // namespace PurgeSteps

QString OldRecordFiles::asideEnding() { return QStringLiteral(".tavelin-purged"); }

void OldRecordFiles::Keep(const QString &keptPath)
{
    const FileIdentity::Identity id = FileIdentity::Of(keptPath);
    if (id.exists()) {
        m_keptFiles.insert(id.key());
    } else if (id.state == FileIdentity::Identity::State::Unknown) {
        for (const QString &name : unexaminedNames(keptPath))
            m_unexaminedNames.insert(name);
    }
}

bool OldRecordFiles::isKept(const QString &path, const FileIdentity::Identity &id) const
{
    return (id.exists() && m_keptFiles.contains(id.key()))
        || (!m_unexaminedNames.isEmpty() && m_unexaminedNames.contains(foldedName(path)));
}

bool OldRecordFiles::Plan(const QList<qint32> &indexIds, const QStringList &oldPaths, QString *error)
{
    m_plan.files.clear();
    m_moved.clear();
    // One file is one name in one folder, however the path spells the
    // folder. Two paths name one such entry only when they reach the same
    // file; only then are their folders compared (hard links are distinct
    // entries), so that the folders' identities are looked up on that rare
    // occasion alone.
    QMultiHash<std::pair<quint64, quint64>, size_t> byFile;
    const auto folderKey = [](const QString &path, std::pair<quint64, quint64> *key) {
        const FileIdentity::Identity folder = FileIdentity::Of(folderOf(path));
        *key = folder.key();
        return folder.exists();
    };
    for (qsizetype i = 0; i < oldPaths.size(); ++i) {
        const QString &path = oldPaths[i];
        if (path.isEmpty())
            continue;
        // What is moved is the name itself: a link, not the file it points
        // to. For anything but a link that is the file a kept path may name.
        const QByteArray name = QFile::encodeName(path);
        struct stat self;
        if (::lstat(name.constData(), &self) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                continue;
            *error = failure(name, errno);
            return false;
        }
        FileIdentity::Identity id;
        if (S_ISLNK(self.st_mode)) {
            id = FileIdentity::Of(path);
        } else {
            id.state = FileIdentity::Identity::State::Exists;
            id.device = quint64(self.st_dev);
            id.inode = quint64(self.st_ino);
            id.isDirectory = S_ISDIR(self.st_mode);
        }
        if (isKept(path, id))
            continue;
        if (id.isDirectory) {
            *error = failure(name, EISDIR);
            return false;
        }
        const std::pair<quint64, quint64> file{quint64(self.st_dev), quint64(self.st_ino)};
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
        byFile.insert(file, m_plan.files.size());
        m_plan.files.push_back({path, file.first, file.second, {indexIds.value(i)}});
    }
    return true;
}

bool OldRecordFiles::WritePlan(const DbSettings &settings, const QDate &cutoff, QString *error)
{
    if (m_plan.files.empty())
        return true;
    m_plan.cutoff = cutoff;
    m_plan.database = PurgePlan::DatabaseOf(settings, error);
    if (!m_plan.database.isValid() || !m_plan.Write(error))
        return false;
    m_planFile = PurgePlan::FileFor(m_plan.database);
    PurgeSteps::Reached(PurgeSteps::Step::PlanWritten);
    return true;
}

bool OldRecordFiles::MoveAside(QString *error)
{
    m_moved.reserve(m_plan.files.size());
    for (int i = 0; i < int(m_plan.files.size()); ++i) {
        const QByteArray name = QFile::encodeName(m_plan.files[size_t(i)].path);
        int code = DurableFiles::RenameWithoutReplacing(name, asideName(m_plan.files[size_t(i)].path));
        if (code == 0) {
            m_moved.push_back(i);
            PurgeSteps::Reached(PurgeSteps::Step::SetAside, int(m_moved.size()));
        } else if (code == ENOENT || code == ENOTDIR) {
            code = 0;
        }
        if (code != 0) {
            *error = failure(name, code);
            QString left;
            if (!PutBack(&left))
                *error += QLatin1Char('\n') + left;
            return false;
        }
    }
    if (!syncFolders(error)) {
        QString left;
        if (!PutBack(&left))
            *error += QLatin1Char('\n') + left;
        return false;
    }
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

bool OldRecordFiles::finish(QStringList failures, QString *error)
{
    QString problem;
    if (failures.isEmpty() && !syncFolders(&problem))
        failures << problem;
    m_moved.clear();
    if (failures.isEmpty() && !m_planFile.isEmpty()) {
        if (PurgePlan::Remove(m_planFile, &problem))
            m_planFile.clear();
        else
            failures << problem;
    }
    *error = failures.join(QLatin1Char('\n'));
    return failures.isEmpty();
}

bool OldRecordFiles::PutBack(QString *error)
{
    QStringList failures;
    // Last moved first: the path of an earlier one is then free again.
    for (auto it = m_moved.rbegin(); it != m_moved.rend(); ++it) {
        const QString &path = m_plan.files[size_t(*it)].path;
        const QByteArray aside = asideName(path);
        if (const int code = DurableFiles::RenameWithoutReplacing(aside, QFile::encodeName(path)))
            failures << failure(aside, code);
    }
    return finish(failures, error);
}

bool OldRecordFiles::DeleteMoved(QString *error)
{
    QStringList failures;
    int done = 0;
    for (const int i : m_moved) {
        const QByteArray aside = asideName(m_plan.files[size_t(i)].path);
        if (::unlink(aside.constData()) != 0 && errno != ENOENT)
            failures << failure(aside, errno);
        else
            PurgeSteps::Reached(PurgeSteps::Step::Deleted, ++done);
    }
    return finish(failures, error);
}

// ---- settling a plan

PlanSettlement::PlanSettlement(const PurgePlan &plan)
    : m_plan(plan)
    , m_keep(plan.files.size(), false)
{
    for (int i = 0; i < int(plan.files.size()); ++i) {
        const PurgePlan::File &file = plan.files[size_t(i)];
        for (const qint32 id : file.indexIds)
            m_planIds.insert(id);
        m_byPath.insert(file.path, i);
        m_byIdentity.insert({file.device, file.inode}, i);
        m_byName[fileName(file.path)] << i;
        m_byFoldedName[foldedName(file.path)] << i;
    }
}

void PlanSettlement::Record(qint32 indexId, const QString &path)
{
    if (m_planIds.contains(indexId))
        m_presentIds.insert(indexId);
    if (!path.isEmpty())
        markNamed(path);
}

int PlanSettlement::entryOfResolved(const QString &resolved)
{
    if (!m_resolvedMade) {
        for (int i = 0; i < int(m_plan.files.size()); ++i)
            m_byResolved.insert(FileIdentity::Resolved(m_plan.files[size_t(i)].path), i);
        m_resolvedMade = true;
    }
    return m_byResolved.value(resolved, -1);
}

void PlanSettlement::markNamed(const QString &path)
{
    if (const auto it = m_byPath.constFind(path); it != m_byPath.constEnd()) {
        m_keep[size_t(*it)] = true;
        return;
    }
    const FileIdentity::Identity id = FileIdentity::Of(path);
    if (id.exists()) {
        // A link to a file set aside, or another name of it.
        if (const auto it = m_byIdentity.constFind(id.key()); it != m_byIdentity.constEnd())
            m_keep[size_t(*it)] = true;
        return;
    }
    if (id.state == FileIdentity::Identity::State::Unknown) {
        // It cannot be told which file it names: the files of its name, and
        // of the name its link points to, stay.
        for (const QString &name : unexaminedNames(path))
            for (const int i : m_byFoldedName.value(name))
                m_keep[size_t(i)] = true;
        return;
    }
    // Missing: the path of a file set aside, spelt otherwise, or a link to
    // it. Only such paths are resolved.
    struct stat info;
    const bool isLink = ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
    if (!isLink && !m_byName.contains(fileName(path)))
        return;
    if (const int i = entryOfResolved(FileIdentity::Resolved(path)); i >= 0)
        m_keep[size_t(i)] = true;
}

QStringList PlanSettlement::Settle()
{
    QStringList unsettled;
    QSet<QString> touchedFolders;
    int done = 0;
    // Last set aside first, as a purge puts its files back.
    for (int i = int(m_plan.files.size()) - 1; i >= 0; --i) {
        const PurgePlan::File &file = m_plan.files[size_t(i)];
        const QByteArray path = QFile::encodeName(file.path);
        const QByteArray aside = asideName(file.path);
        struct stat info;
        if (::lstat(aside.constData(), &info) != 0) {
            const int code = errno;
            if (code != ENOENT && code != ENOTDIR) {
                unsettled << failure(aside, code);
                continue;
            }
            // Gone (put back, deleted, or removed by somebody): settled,
            // when the folder can be read; a folder that cannot (a share not
            // mounted) may still hold it.
            const QString folder = folderOf(file.path);
            DIR *dir = ::opendir(QFile::encodeName(folder).constData());
            if (!dir) {
                unsettled << failure(path, errno);
                continue;
            }
            ::closedir(dir);
            PurgeSteps::Reached(PurgeSteps::Step::Settled, ++done);
            continue;
        }
        // Something else under that name is not ours to touch; ours is gone.
        if (quint64(info.st_dev) != file.device || quint64(info.st_ino) != file.inode) {
            PurgeSteps::Reached(PurgeSteps::Step::Settled, ++done);
            continue;
        }
        bool keep = m_keep[size_t(i)];
        for (qsizetype j = 0; !keep && j < file.indexIds.size(); ++j)
            keep = m_presentIds.contains(file.indexIds[j]);
        if (keep) {
            if (const int code = DurableFiles::RenameWithoutReplacing(aside, path)) {
                unsettled << failure(path, code);
                continue;
            }
        } else if (::unlink(aside.constData()) != 0 && errno != ENOENT) {
            unsettled << failure(aside, errno);
            continue;
        }
        touchedFolders.insert(folderOf(file.path));
        PurgeSteps::Reached(PurgeSteps::Step::Settled, ++done);
    }
    // What was put back or deleted is on the disk before the plan goes.
    for (const QString &folder : touchedFolders) {
        QString error;
        if (!DurableFiles::Sync(folder, true, &error))
            unsettled << error;
    }
    return unsettled;
}

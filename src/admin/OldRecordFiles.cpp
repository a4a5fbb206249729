#include "admin/OldRecordFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString failure(const QByteArray &path, int code)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(QFile::decodeName(path)),
                                        QString::fromLocal8Bit(std::strerror(code)));
}

// The name of the file a path names, for comparing names without regard to
// letter case (as a file system that ignores case does).
QString foldedName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toCaseFolded();
}

QByteArray asideName(const QByteArray &path) { return path + OldRecordFiles::asideEnding().toUtf8(); }

// Renames from to to unless something is called to already (then fails with
// EEXIST): a file of the user's is never replaced. Where the file system
// cannot refuse the replacement itself, the name is looked up first.
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat info;
    if (::lstat(to.constData(), &info) == 0)
        return EEXIST;
    return std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

QString OldRecordFiles::asideEnding() { return QStringLiteral(".tavelin-purged"); }

void OldRecordFiles::Keep(const QString &keptPath)
{
    const FileIdentity::Identity id = FileIdentity::Of(keptPath);
    if (id.exists()) {
        m_keptFiles.insert(id.key());
    } else if (id.state == FileIdentity::Identity::State::Unknown) {
        m_unexaminedNames.insert(foldedName(keptPath));
        // A link whose file cannot be examined: the name it points to.
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(keptPath).constData(), target, sizeof target);
        if (n > 0)
            m_unexaminedNames.insert(foldedName(QFile::decodeName(QByteArray(target, int(n)))));
    }
}

bool OldRecordFiles::isKept(const QString &path, const FileIdentity::Identity &id) const
{
    return (id.exists() && m_keptFiles.contains(id.key()))
        || (!m_unexaminedNames.isEmpty() && m_unexaminedNames.contains(foldedName(path)));
}

bool OldRecordFiles::MoveAside(const QStringList &oldPaths, QString *error)
{
    m_paths = oldPaths;
    m_moved.reserve(oldPaths.size());
    for (int i = 0; i < int(oldPaths.size()); ++i) {
        const QString &path = oldPaths[i];
        const FileIdentity::Identity id = FileIdentity::Of(path);
        if (path.isEmpty() || isKept(path, id))
            continue;
        const QByteArray name = QFile::encodeName(path);
        int code = id.isDirectory ? EISDIR : renameWithoutReplacing(name, asideName(name));
        if (code == 0)
            m_moved.push_back(i);
        else if (code == ENOENT || code == ENOTDIR)
            code = 0;
        if (code != 0) {
            *error = failure(name, code);
            QString left;
            if (!PutBack(&left))
                *error += QLatin1Char('\n') + left;
            return false;
        }
    }
    return true;
}

bool OldRecordFiles::PutBack(QString *error)
{
    QStringList failures;
    // Last moved first: the path of an earlier one is then free again.
    for (auto it = m_moved.rbegin(); it != m_moved.rend(); ++it) {
        const QByteArray name = QFile::encodeName(m_paths[*it]);
        const QByteArray aside = asideName(name);
        if (const int code = renameWithoutReplacing(aside, name))
            failures << failure(aside, code);
    }
    m_moved.clear();
    *error = failures.join(QLatin1Char('\n'));
    return failures.isEmpty();
}

bool OldRecordFiles::DeleteMoved(QString *error)
{
    QStringList failures;
    for (const int i : m_moved) {
        const QByteArray aside = asideName(QFile::encodeName(m_paths[i]));
        if (::unlink(aside.constData()) != 0 && errno != ENOENT)
            failures << failure(aside, errno);
    }
    m_moved.clear();
    *error = failures.join(QLatin1Char('\n'));
    return failures.isEmpty();
}

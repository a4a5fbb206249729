/*
 * Tells files apart by device and inode from stat, lstat or fstat, and falls back to resolved path
 * text when a file does not exist. Of, OfName and OfOpen all turn a stat result into an Identity
 * through identity(). SameFile compares keys when both paths exist, and resolved paths when
 * neither does. Resolved first follows dangling links at the path's end, then uses the same
 * resolution.
 */
#include "platform/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace FileIdentity {

namespace {
Identity identity(int result, const struct stat &info)
{
    Identity id;
    if (result == 0) {
        id.state = Identity::State::Exists;
        id.device = quint64(info.st_dev);
        id.inode = quint64(info.st_ino);
        id.size = qint64(info.st_size);
        id.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        id.isDirectory = S_ISDIR(info.st_mode);
        id.isLink = S_ISLNK(info.st_mode);
    } else {
        // errno is read straight after the failed call, before anything else can change it.
        // ENOTDIR counts as missing, since a path that goes through a plain file names nothing.
        id.error = errno;
        id.state = id.error == ENOENT || id.error == ENOTDIR ? Identity::State::Missing : Identity::State::Unknown;
    }
    return id;
}

Identity ofPath(const QString &path, bool followLinks)
{
    if (path.isEmpty()) {
        Identity id;
        id.state = Identity::State::Missing;
        id.error = ENOENT;
        return id;
    }
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    return identity(followLinks ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info), info);
}
} // namespace

Identity Of(const QString &path) { return ofPath(path, true); }

Identity OfName(const QString &path) { return ofPath(path, false); }

Identity OfOpen(int descriptor)
{
    struct stat info;
    return identity(::fstat(descriptor, &info), info);
}

namespace {
// The path made absolute, its longest leading part that exists resolved
// through its links (as the system resolves "..": after the link), the rest
// cleaned.
QString resolved(const QString &path)
{
    QString head = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    QString tail;
    while (!head.isEmpty()) {
        // canonicalFilePath is empty when head does not exist, so its last component moves into
        // tail and the parent is tried. For /a/b/c where only /a exists, the result is
        // canonical(/a) + "/b/c".
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(tail.isEmpty() ? canonical : canonical + QLatin1Char('/') + tail);
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        const QString last = head.mid(slash + 1);
        tail = tail.isEmpty() ? last : last + QLatin1Char('/') + tail;
        head.truncate(slash);
    }
    return QDir::cleanPath(QLatin1Char('/') + tail);
}
} // namespace

bool SameFile(const QString &a, const QString &b)
{
    const Identity first = Of(a), second = Of(b);
    if (first.exists() && second.exists())
        return first.key() == second.key();
    // A path that exists and one that does not never name the same file, however they are spelt.
    if (first.exists() != second.exists())
        return false;
    return resolved(a) == resolved(b);
}

QString Resolved(const QString &path)
{
    QString at = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    // Links that point to nothing, followed (as the system would, up to its
    // limit of links in a row).
    for (int links = 0; links < 40; ++links) {
        const QByteArray name = QFile::encodeName(at);
        struct stat info;
        // Stops at anything that is not a link, and at a link whose target exists, since stat
        // succeeds for it and resolved() canonicalizes it. Only dangling links are followed here.
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode) || ::stat(name.constData(), &info) == 0)
            break;
        char target[4096];
        const ssize_t n = ::readlink(name.constData(), target, sizeof target);
        // A target that fills the whole buffer may be cut short, so it is not used.
        if (n <= 0 || n == ssize_t(sizeof target))
            break;
        const QString next = QFile::decodeName(QByteArray(target, int(n)));
        // A relative target is taken from the link's own folder.
        at = QDir::isAbsolutePath(next) ? next : at.left(at.lastIndexOf(QLatin1Char('/')) + 1) + next;
    }
    return resolved(at);
}

} // namespace FileIdentity

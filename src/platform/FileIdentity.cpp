#include "platform/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace FileIdentity {

Identity Of(const QString &path)
{
    Identity id;
    struct stat info;
    if (path.isEmpty()) {
        id.state = Identity::State::Missing;
        id.error = ENOENT;
    } else if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        id.state = Identity::State::Exists;
        id.device = quint64(info.st_dev);
        id.inode = quint64(info.st_ino);
        id.isDirectory = S_ISDIR(info.st_mode);
    } else {
        id.error = errno;
        id.state = id.error == ENOENT || id.error == ENOTDIR ? Identity::State::Missing : Identity::State::Unknown;
    }
    return id;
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
    if (first.exists() != second.exists())
        return false;
    return resolved(a) == resolved(b);
}

} // namespace FileIdentity

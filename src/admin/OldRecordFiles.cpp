#include "admin/OldRecordFiles.h"

#include "platform/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// The files that kept records name, by identity; and the names of those that
// cannot be examined, with the names their links point to.
struct KeptFiles
{
    QSet<std::pair<quint64, quint64>> files;
    QSet<QString> unexaminedNames;

    explicit KeptFiles(const QStringList &paths)
    {
        QSet<QString> seen;
        seen.reserve(paths.size());
        for (const QString &path : paths) {
            if (seen.contains(path))
                continue;
            seen.insert(path);
            const FileIdentity::Identity id = FileIdentity::Of(path);
            if (id.exists()) {
                files.insert(id.key());
            } else if (id.state == FileIdentity::Identity::State::Unknown) {
                unexaminedNames.insert(foldedName(path));
                const QByteArray name = QFile::encodeName(path);
                char target[4096];
                const ssize_t n = ::readlink(name.constData(), target, sizeof target);
                if (n > 0)
                    unexaminedNames.insert(foldedName(QFile::decodeName(QByteArray(target, int(n)))));
            }
        }
    }

    bool names(const FileIdentity::Identity &id, const QString &path) const
    {
        return (id.exists() && files.contains(id.key()))
            || (!unexaminedNames.isEmpty() && unexaminedNames.contains(foldedName(path)));
    }
};

} // namespace

QString OldRecordFiles::asideEnding() { return QStringLiteral(".tavelin-purged"); }

bool OldRecordFiles::MoveAside(const QStringList &oldPaths, const QStringList &keptPaths, QString *error)
{
    const KeptFiles kept(keptPaths);
    const QByteArray ending = asideEnding().toUtf8();
    m_moved.reserve(oldPaths.size());
    for (const QString &path : oldPaths) {
        const FileIdentity::Identity id = FileIdentity::Of(path);
        if (kept.names(id, path))
            continue;
        const QByteArray name = QFile::encodeName(path);
        int code = 0;
        if (id.isDirectory)
            code = EISDIR;
        else if (name.isEmpty())
            continue;
        else if (std::rename(name.constData(), (name + ending).constData()) == 0)
            m_moved.emplace_back(name, name + ending);
        else if (errno != ENOENT && errno != ENOTDIR)
            code = errno;
        if (code != 0) {
            *error = failure(name, code);
            QString ignored;
            PutBack(&ignored);
            if (!ignored.isEmpty())
                *error += QLatin1Char('\n') + ignored;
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
        if (std::rename(it->second.constData(), it->first.constData()) != 0)
            failures << failure(it->second, errno);
    }
    m_moved.clear();
    *error = failures.join(QLatin1Char('\n'));
    return failures.isEmpty();
}

bool OldRecordFiles::DeleteMoved(QString *error)
{
    QStringList failures;
    for (const auto &moved : m_moved) {
        if (::unlink(moved.second.constData()) != 0 && errno != ENOENT)
            failures << failure(moved.second, errno);
    }
    m_moved.clear();
    *error = failures.join(QLatin1Char('\n'));
    return failures.isEmpty();
}

/*
 * Writes files so that a reader finds either the old content or the whole new one. WholeFile
 * writes into path + ".partial"; commit flushes that file, renames it over the path and flushes
 * the directory. The calls go open, then write any number of times, then commit once. The
 * destructor closes the descriptor and removes the partial file unless commit got past the rename.
 * Remove also flushes the directory after deleting, and RenameWithoutReplacing moves a file only
 * when the target name is free.
 */
#include "platform/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DurableFiles {

QString SystemError(const QString &path, int code)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(code)));
}

bool Sync(const QString &path, bool directory, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), (directory ? (O_RDONLY | O_DIRECTORY) : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        *error = SystemError(path, errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    // errno is saved before close, which may overwrite it.
    const int code = errno;
    ::close(fd);
    if (!ok)
        *error = SystemError(path, code);
    return ok;
}

int RenameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Any other failure, EEXIST included, is returned as is; the answer is 0 on success and an
    // errno value otherwise.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot refuse the replacement itself: the name is
    // looked up first.
    struct stat info;
    // lstat, so a dangling symbolic link also counts as a taken name.
    if (::lstat(to.constData(), &info) == 0)
        return EEXIST;
    return std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

namespace {
bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        // An interrupted write is retried with the same remainder.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets ENOSPC, so the caller has an errno to describe.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}
} // namespace

WholeFile::WholeFile(const QString &path)
    : m_path(path)
    , m_work(QFile::encodeName(path + QStringLiteral(".partial")))
{
}

WholeFile::~WholeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_work.constData());
}

bool WholeFile::fail(int code, QString *error)
{
    *error = SystemError(QFile::decodeName(m_work), code);
    return false;
}

bool WholeFile::open(QString *error)
{
    // Created with mode 0600 and truncated, so a partial file left from earlier is overwritten.
    m_fd = ::open(m_work.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return m_fd >= 0 || fail(errno, error);
}

bool WholeFile::write(const QByteArray &piece, QString *error)
{
    return writeAll(m_fd, piece) || fail(errno, error);
}

bool WholeFile::commit(QString *error)
{
    if (::fsync(m_fd) != 0)
        return fail(errno, error);
    const int fd = m_fd;
    // The descriptor is cleared before close, so the destructor never closes it a second time,
    // even when close fails.
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno, error);
    if (::rename(m_work.constData(), QFile::encodeName(m_path).constData()) != 0)
        return fail(errno, error);
    // After the rename the partial name no longer exists, so the destructor must not unlink it.
    m_committed = true;
    // The directory is flushed so that the rename itself is kept after a crash.
    if (!Sync(QFileInfo(m_path).absolutePath(), true, error)) {
        // Not known to be on the disk: not there at all.
        ::unlink(QFile::encodeName(m_path).constData());
        return false;
    }
    return true;
}

bool Remove(const QString &path, QString *error)
{
    // A file that is already gone is not an error; the directory is flushed either way.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        *error = SystemError(path, errno);
        return false;
    }
    return Sync(QFileInfo(path).absolutePath(), true, error);
}

} // namespace DurableFiles

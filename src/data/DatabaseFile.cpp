#include "data/DatabaseFile.h"

#include "data/Connection.h"
#include "data/SqliteFunctions.h"
#include "platform/FileIdentity.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DatabaseFile {
namespace {

int g_busyTimeout = 100000;
QAtomicInteger<quint64> g_counter;

// A connection of its own to the file, read-write without creating, with the
// program's functions registered (older databases use them in indexes, which
// the check and the compaction evaluate). Closed when it goes.
class FileConnection
{
public:
    FileConnection()
        : m_name(QStringLiteral("tavelin-file-%1").arg(++g_counter))
    {
    }
    ~FileConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    FileConnection(const FileConnection &) = delete;
    FileConnection &operator=(const FileConnection &) = delete;

    bool open(const QString &file, QString *error)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        QUrl url = QUrl::fromLocalFile(file);
        url.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(g_busyTimeout));
        if (!db.open()) {
            *error = describeError(db.lastError());
            return false;
        }
        return registerSqliteFunctions(db, error);
    }

    // Runs the statement; the rows' first column when wanted.
    bool run(const QString &sql, const QVariantList &params, QString *error, QStringList *column = nullptr)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.setForwardOnly(true);
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &p : params)
                q.addBindValue(p);
            ok = q.exec();
        }
        while (ok && q.next())
            if (column)
                *column << q.value(0).toString();
        if (ok && q.lastError().isValid())
            ok = false;
        if (!ok)
            *error = describeError(q.lastError());
        return ok;
    }

private:
    QString m_name;
};

QString systemError(const QString &path, int code)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(code)));
}

// Writes the file's data and then its folder's entry to the disk.
bool syncFile(const QString &path, bool directory, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), directory ? (O_RDONLY | O_DIRECTORY) : O_RDWR);
    if (fd < 0) {
        *error = systemError(path, errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    const int code = errno;
    ::close(fd);
    if (!ok)
        *error = systemError(path, code);
    return ok;
}

} // namespace

void setBusyTimeout(int milliseconds) { g_busyTimeout = milliseconds; }

bool Backup(const QString &database, const QString &folder, QString *error)
{
    const QString target = QDir(folder).filePath(QString::fromLatin1(BackupName));
    if (FileIdentity::SameFile(target, database)) {
        *error = QStringLiteral("%1: the backup cannot replace the database itself.")
                     .arg(QDir::toNativeSeparators(target));
        return false;
    }

    // The copy goes to an empty file of a name of its own in the folder,
    // owner-only like the database, which the object removes unless it was
    // renamed onto the target.
    QTemporaryFile work(QDir(folder).filePath(QString::fromLatin1(BackupName) + QStringLiteral(".XXXXXX")));
    if (!work.open()) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), work.errorString());
        return false;
    }
    work.close();
    const QString workName = work.fileName();

    {
        FileConnection connection;
        if (!connection.open(database, error))
            return false;
        // One read transaction: a snapshot of the moment it begins, while
        // others go on writing.
        if (!connection.run(QStringLiteral("VACUUM INTO ?"), {workName}, error))
            return false;
    }
    if (!syncFile(workName, false, error))
        return false;
    if (std::rename(QFile::encodeName(workName).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = systemError(target, errno);
        return false;
    }
    work.setAutoRemove(false);
    // The new name is on the disk too; the copy itself is complete already.
    QString ignored;
    syncFile(QFileInfo(target).absolutePath(), true, &ignored);
    return true;
}

CheckResult CheckAndCompact(const QString &database, QString *text)
{
    FileConnection connection;
    if (!connection.open(database, text))
        return CheckResult::Failed;
    // At most ten findings: enough to tell what is wrong in one message.
    QStringList findings;
    if (!connection.run(QStringLiteral("PRAGMA integrity_check(10)"), {}, text, &findings))
        return CheckResult::Failed;
    if (findings != QStringList{QStringLiteral("ok")}) {
        *text = findings.join(QLatin1Char('\n'));
        return CheckResult::Damaged;
    }
    if (!connection.run(QStringLiteral("VACUUM"), {}, text))
        return CheckResult::Failed;
    // The compacted pages reach the file itself, also while other connections
    // have it open; when one of them is reading, the rest follows later.
    QString ignored;
    connection.run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, &ignored);
    return CheckResult::Sound;
}

} // namespace DatabaseFile

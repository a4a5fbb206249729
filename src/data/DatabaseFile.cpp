#include "data/DatabaseFile.h"

#include "data/Connection.h"
#include "data/SqliteFunctions.h"
#include "platform/DurableFiles.h"
#include "platform/FileIdentity.h"

#include <QAtomicInteger>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace DatabaseFile {
namespace {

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
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(CommandTimeout::milliseconds()));
        if (!db.open()) {
            *error = describeError(db.lastError());
            return false;
        }
        return registerSqliteFunctions(db, error);
    }

    // Runs the statement; each row's first column goes to eachRow when given.
    // *nativeCode, when given, receives the database's own error code.
    bool run(const QString &sql, const QVariantList &params, QString *error,
             const std::function<void(const QString &)> &eachRow = {}, QString *nativeCode = nullptr)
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
            if (eachRow)
                eachRow(q.value(0).toString());
        if (ok && q.lastError().isValid())
            ok = false;
        if (!ok) {
            *error = describeError(q.lastError());
            if (nativeCode)
                *nativeCode = q.lastError().nativeErrorCode();
        }
        return ok;
    }

private:
    QString m_name;
};

// SQLite's result codes for a file whose content is damaged or that is no
// database at all.
bool isDamage(const QString &nativeCode)
{
    return nativeCode == QLatin1String("11") || nativeCode == QLatin1String("26");
}

// Removes a file and its rollback journal, as far as they exist.
void removeWithJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Removes the work files (and their journals) that earlier backups, killed
// or failed half-way, left in the folder: only names of that exact pattern.
void removeLeftoverWork(const QString &folder)
{
    static const QRegularExpression pattern(
        QStringLiteral("^%1[A-Za-z0-9]{6}(-journal)?$")
            .arg(QRegularExpression::escape(QString::fromLatin1(PartialPrefix))));
    const QDir dir(folder);
    const QStringList names = dir.entryList({QString::fromLatin1(PartialPrefix) + QLatin1Char('*')},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (pattern.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
}

// The findings of a check, as far as they are kept to be shown, and whether
// every one of them lies in an index (which a rebuild of the indexes mends).
struct Findings
{
    static constexpr int kShown = 10;
    QStringList shown;
    bool sound = true;
    bool onlyIndexes = true;

    // One row of the check's answer, which may hold several findings, a
    // line each.
    void add(const QString &row)
    {
        static const QRegularExpression indexOnly(
            QStringLiteral("^(row \\d+ missing from index |wrong # of entries in index |non-unique entry in index ).+$"));
        if (row == QLatin1String("ok"))
            return;
        sound = false;
        for (const QString &finding : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!indexOnly.match(finding).hasMatch())
                onlyIndexes = false;
            if (shown.size() < kShown)
                shown << finding;
        }
    }
};

// The whole integrity check, its findings added to *findings; false
// when the check itself could not run. A check that stops on damage it
// cannot read past adds that as its last finding.
bool integrityCheck(FileConnection &connection, Findings *findings, QString *error)
{
    QString code;
    if (connection.run(QStringLiteral("PRAGMA integrity_check(2147483647)"), {}, error,
                       [findings](const QString &finding) { findings->add(finding); }, &code))
        return true;
    if (!isDamage(code))
        return false;
    findings->add(*error);
    return true;
}


} // namespace

BackupResult Backup(const QString &database, const QString &folder, QString *error)
{
    const QString target = QDir(folder).filePath(QString::fromLatin1(BackupName));
    if (FileIdentity::SameFile(target, database)) {
        *error = QStringLiteral("%1: the backup cannot replace the database itself.")
                     .arg(QDir::toNativeSeparators(target));
        return BackupResult::Failed;
    }
    removeLeftoverWork(folder);

    // The copy goes to an empty file of a name of its own in the folder,
    // owner-only like the database, which the object removes unless it was
    // renamed onto the target; its journal goes with it.
    QTemporaryFile work(QDir(folder).filePath(QString::fromLatin1(PartialPrefix) + QStringLiteral("XXXXXX")));
    if (!work.open()) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), work.errorString());
        return BackupResult::Failed;
    }
    work.close();
    const QString workName = work.fileName();
    auto failed = [&workName](BackupResult result) {
        removeWithJournal(workName);
        return result;
    };

    {
        FileConnection connection;
        if (!connection.open(database, error))
            return failed(BackupResult::Failed);
        // One read transaction: a snapshot of the moment it begins, while
        // others go on writing.
        QString code;
        if (!connection.run(QStringLiteral("VACUUM INTO ?"), {workName}, error, {}, &code))
            return failed(isDamage(code) ? BackupResult::Damaged : BackupResult::Failed);
    }
    {
        // The copy holds what the database holds, damaged indexes included:
        // only a copy that passes the whole check replaces an earlier one. A
        // check that cannot run on the copy counts as damage too. (Read-write:
        // a read-only connection's check leaves the tables' checks out.)
        FileConnection copy;
        Findings findings;
        QString ignored;
        if (!copy.open(workName, &ignored)
            || !copy.run(QStringLiteral("PRAGMA integrity_check(1)"), {}, &ignored,
                         [&findings](const QString &finding) { findings.add(finding); })
            || !findings.sound)
            return failed(BackupResult::Damaged);
    }
    if (!DurableFiles::Sync(workName, false, error))
        return failed(BackupResult::Failed);
    if (std::rename(QFile::encodeName(workName).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = DurableFiles::SystemError(target, errno);
        return failed(BackupResult::Failed);
    }
    work.setAutoRemove(false);
    QFile::remove(workName + QStringLiteral("-journal"));
    // The new name is on the disk too; the copy itself is complete already.
    QString ignored;
    DurableFiles::Sync(QFileInfo(target).absolutePath(), true, &ignored);
    return BackupResult::Taken;
}

CheckResult CheckAndCompact(const QString &database, QString *text)
{
    FileConnection connection;
    if (!connection.open(database, text))
        return CheckResult::Failed;
    // The whole check: whether indexes alone are damaged is known only once
    // every finding has been seen. At most ten are shown.
    Findings findings;
    if (!integrityCheck(connection, &findings, text))
        return CheckResult::Failed;
    if (!findings.sound) {
        if (!findings.onlyIndexes) {
            *text = findings.shown.join(QLatin1Char('\n'));
            return CheckResult::Damaged;
        }
        // Rebuild the indexes from the tables and check again, in one
        // transaction that is kept only when the second check passes.
        if (!connection.run(QStringLiteral("BEGIN IMMEDIATE"), {}, text))
            return CheckResult::Failed;
        Findings again;
        if (!connection.run(QStringLiteral("REINDEX"), {}, text)
            || !integrityCheck(connection, &again, text)) {
            QString ignored;
            connection.run(QStringLiteral("ROLLBACK"), {}, &ignored);
            return CheckResult::Failed;
        }
        if (!again.sound) {
            QString ignored;
            connection.run(QStringLiteral("ROLLBACK"), {}, &ignored);
            *text = again.shown.join(QLatin1Char('\n'));
            return CheckResult::Damaged;
        }
        if (!connection.run(QStringLiteral("COMMIT"), {}, text)) {
            QString ignored;
            connection.run(QStringLiteral("ROLLBACK"), {}, &ignored);
            return CheckResult::Failed;
        }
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

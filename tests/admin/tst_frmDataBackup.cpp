// The backup window: the copy of the database file while others write, its
// failures, and the check and compaction in place.
#include "common/Fixture.h"

#include "admin/frmDataBackup.h"
#include "data/Connection.h"
#include "data/DatabaseFile.h"
#include "data/TavelinDE.h"
#include "platform/Environment.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#include <QElapsedTimer>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// The window's message texts, compared verbatim below: a change of a single character or space in
// the window's wording fails these tests.
const QString NotFound =
    QStringLiteral("Database not found !\n\nPlease ensure that you are taking Backup from Server system.");
const QString Question = QStringLiteral("Are you sure to proceed with Backup ?");
const QString BackedUp = QStringLiteral("Backup Successfull.");
const QString Sound = QStringLiteral("Your Database is OK.");
const QString DamagedNotTaken = QStringLiteral("The database is damaged: the backup was not taken.\n"
                                               "Please use Check & Repair Errors in Database first.");

// The SQLite file behind the fixture's database. The SQLite-only tests below open, damage, hash
// and measure this path directly.
QString database(const Fixture &f) { return f.folder() + QStringLiteral("/Database/Tavelin.db"); }

// Adds index records with keys from..to, each with a long title.
void addRecords(Fixture &f, int from, int to)
{
    // The recursive common table expression yields one row for each key from the first bound value
    // to the second, so addRecords(f, 1, 500) inserts keys 1 to 500 in one statement. Each title
    // is 180 hex characters from 90 random bytes, which makes the file large. A failed QVERIFY2
    // returns from this helper only; the calling test goes on.
    QVERIFY2(f.exec(QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, "
                                   "ChildCatID, Title1, FilePath, FileID, UpdatedBy) "
                                   "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                   "SELECT i, '2024-03-01', '2024-04-01', 1, 1, 1, 1, hex(randomblob(90)), "
                                   "'/docs/' || i || '.pdf', 1, 1 FROM n"),
                    {from, to}),
             qPrintable(f.lastError));
}

// Opens a SQLite file on a plain connection of its own (none of the
// program's functions) and answers the first column of each row.
QStringList query(const QString &file, const QString &sql)
{
    QStringList out;
    // The name is made from the address of a local, so each call uses a connection name that no
    // other live connection has.
    const QString name = QStringLiteral("check-%1").arg(quintptr(&out));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // The read-only open keeps the check from writing to the file, so hashes and sizes taken
        // afterwards are not changed by it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // When the file cannot be opened the list stays empty, and any comparison with an expected
        // row then fails.
        if (db.open()) {
            QSqlQuery q(db);
            // The else belongs to this if: a failing statement yields a single "error: " entry, so
            // that QCOMPARE prints the driver's message.
            if (q.exec(sql))
                while (q.next())
                    out << q.value(0).toString();
            else
                out << QStringLiteral("error: ") + q.lastError().text();
        }
    }
    // removeDatabase comes after the block, once the QSqlDatabase and QSqlQuery in it are
    // destroyed; Qt warns about a connection still in use otherwise.
    QSqlDatabase::removeDatabase(name);
    return out;
}

// Whether another connection holds the file's write lock now.
bool writeLocked(const QString &file)
{
    bool locked = false;
    const QString name = QStringLiteral("lock-probe");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // A busy timeout of zero makes BEGIN IMMEDIATE fail at once instead of waiting, so a lock
        // held elsewhere shows as a failed statement.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        // When the open fails, locked stays false.
        if (db.open()) {
            QSqlQuery q(db);
            locked = !q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            // Rolling back releases a lock this probe did take, so the probe never blocks the code
            // under test.
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return locked;
}

// Sets or clears the folder's immutable flag, which keeps even the
// superuser from creating, renaming or removing files in it.
bool setImmutable(const QString &folder, bool on)
{
    // The folder itself is opened with O_DIRECTORY to get a descriptor that the flag ioctls act
    // on.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes.
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Setting this flag needs the CAP_LINUX_IMMUTABLE capability: for an ordinary user the
        // call fails and the function returns false.
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// SHA-256 of the whole file, read at once; empty when the file cannot be opened. The tests compare
// it before and after to show a file kept every byte.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList folderEntries(const QString &folder)
{
    // Hidden entries are included and the list is sorted by name, so work files and journals show
    // up and comparisons with fixed sorted lists hold.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The sqlite3 program on the database, fed from standard input.
std::unique_ptr<QProcess> startSqlite(const QString &file)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // Null when sqlite3 is not on the PATH or does not start; the callers then fail with a message
    // that asks for it.
    if (program.isEmpty())
        return nullptr;
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::MergedChannels);
    // -batch runs it as a non-interactive shell that executes the statements it reads from
    // standard input.
    p->start(program, {QStringLiteral("-batch"), file});
    if (!p->waitForStarted())
        return nullptr;
    return p;
}

void stopProcess(QProcess *p)
{
    // A null pointer or a finished process is left alone. Waiting after the kill ensures the
    // process and its hold on the database are gone before the next step.
    if (p && p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished();
    }
}

// Runs the statements on a connection of its own, closed afterwards, so that
// the next connection reads the schema as they left it.
bool onOwnConnection(const QString &file, const QStringList &statements)
{
    bool ok = true;
    const QString name = QStringLiteral("arrange");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // When the open fails, ok is false and no statement runs.
        ok = db.open();
        QSqlQuery q(db);
        // Stops at the first failing statement and logs it with the driver's error; the statements
        // after it are skipped.
        for (const QString &sql : statements)
            if (ok && !q.exec(sql)) {
                qWarning() << sql << q.lastError().text();
                ok = false;
            }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Damages the date index the way a faulty program or disk can: its entries
// no longer match the rows (every record is then missing from it), while
// the pages themselves are sound and a quick check finds nothing.
bool damageDateIndex(const QString &file)
{
    // With writable_schema on, the index's recorded definition is rewritten to other columns while
    // its stored entries stay as they were built. The next connection reads the new schema, and
    // integrity_check reports each row missing from the index.
    return onOwnConnection(file, {QStringLiteral("PRAGMA writable_schema=ON"),
                                  QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE INDEX ix_Tavelin_DocDate ON "
                                                 "Tavelin (FollowupDate, IndexID)' WHERE name = 'ix_Tavelin_DocDate'")});
}

// Damages the root page of an index: its cells point nowhere.
void damageIndexPage(Fixture &f, const QString &file, const char *index)
{
    // The checkpoint moves the pages from the write-ahead log into the main file first, so no
    // newer copy of the page in the log hides the bytes written below.
    QVERIFY(f.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    const qint64 page = f.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"),
                                 {QString::fromLatin1(index)}).toLongLong();
    const qint64 pageSize = f.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    // Page 1 holds the schema, so a root page above 1 shows that the index was found.
    QVERIFY(page > 1 && pageSize > 0);
    QFile damage(file);
    QVERIFY(damage.open(QIODevice::ReadWrite));
    // Pages are numbered from 1. The write starts 12 bytes into the page and leaves its header:
    // with 4096-byte pages and root page 5 it starts at byte 4 * 4096 + 12 = 16396.
    QVERIFY(damage.seek((page - 1) * pageSize + 12));
    // A repeated two-byte pattern fills the rest of the page, 4084 bytes in the example above; the
    // file closes when damage goes out of scope.
    damage.write(QByteArray("\x00\x07", 2).repeated(int(pageSize - 12) / 2));
}

struct BackupWindow
{
    frmDataBackup w;
    // Member order matters: path is looked up inside w, which is built first.
    QLineEdit *path = control<QLineEdit>(&w, "txtPath");

    // Browse to the folder, then Start Backup.
    void backUpInto(Fixture &f, const QString &folder)
    {
        // When Browse is pressed, the folder dialog answers with this folder, and Start Backup
        // then backs up into the path it set.
        f.nextFolder = folder;
        press(&w, "cmdBrowse");
        press(&w, "cmdStartBackup");
    }
};
} // namespace

// Each slot is one test; a slot with a _data partner runs once for each row that partner adds.
class TestDataBackup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void opens();
    void defaultFolder_data();
    void defaultFolder();
    void browse_data();
    void browse();
    void notFound_data();
    void notFound();
    void backup();
    void backupWhileWriting();
    void backupFails_data();
    void backupFails();
    void backupLeavesNoWork();
    void backupKilled();
    void backupOfDamaged_data();
    void backupOfDamaged();
    void repair_data();
    void repair();
    void repairBusy();
    void repairDamaged();
    void repairIndexes();
    void repairIndexesAndMore();
};

// QtTest calls cleanup after every test function, so the short timeout that repairBusy sets does
// not carry over into the tests after it.
void TestDataBackup::cleanup() { CommandTimeout::setMilliseconds(0); }

void TestDataBackup::opens()
{
    Fixture f(false);
    BackupWindow b;
    QCOMPARE(b.w.windowTitle(), QStringLiteral("Data Backup"));
    // With nothing set, the path shown is the Backup folder beside the default database.
    QCOMPARE(b.path->text(), f.folder() + QStringLiteral("/Database/Backup"));
    QVERIFY(b.path->isReadOnly());
    auto *repair = control<QPushButton>(&b.w, "cmdRepair");
    QCOMPARE(repair->text(), QStringLiteral("Check && Repair Errors in Database"));
    QVERIFY(repair->shortcut().isEmpty()); // one "&" shown, no access key
    QCOMPARE(control<QLabel>(&b.w, "ImgDatabase")->pixmap().size(), QSize(32, 32));
    QCOMPARE(control<QLabel>(&b.w, "lblBackupPath")->text(), QStringLiteral("Backup Path :"));
    QCOMPARE(control<QPushButton>(&b.w, "cmd")->text(), QStringLiteral("Close"));
    // No button is default or auto-default, so Enter presses no button by itself.
    for (QPushButton *button : b.w.findChildren<QPushButton *>())
        QVERIFY(!button->isDefault() && !button->autoDefault());

    b.w.show();
    QVERIFY(QTest::qWaitForWindowActive(&b.w));
    // Focus starts on Close.
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(&b.w, "cmd"));
    QStringList order;
    QWidget *at = control<QWidget>(&b.w, "cmd");
    // Walks the focus chain from Close and skips widgets that take no focus, which gives the Tab
    // order of the first five that do.
    for (int i = 0; i < 5; ++i, at = at->nextInFocusChain()) {
        while (at->focusPolicy() == Qt::NoFocus)
            at = at->nextInFocusChain();
        order << at->objectName();
    }
    QCOMPARE(order, QStringList({"cmd", "cmdRepair", "txtPath", "cmdBrowse", "cmdStartBackup"}));
    // Escape sent to a button other than Close still closes the window, and closing shows no
    // message.
    QTest::keyClick(repair, Qt::Key_Escape);
    QVERIFY(!b.w.isVisible());
    QVERIFY(f.messages.isEmpty());
}

void TestDataBackup::defaultFolder_data()
{
    QTest::addColumn<QString>("file"); // the stored database file; empty: none stored
    QTest::addColumn<QString>("folder");
    QTest::newRow("the default database") << "" << "data/Database/Backup";
    // A database file stored elsewhere puts the backup folder beside it: a file in /srv/office
    // gives /srv/office/Backup.
    QTest::newRow("a database set elsewhere") << "/srv/office/Tavelin.db" << "/srv/office/Backup";
}

// The backup folder beside the database file is shown, and the folder
// dialog starts there too; the program's folder plays no part.
void TestDataBackup::defaultFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    Fixture f(false);
    Env::setDataFolder(f.folder() + QStringLiteral("/data"));
    if (!file.isEmpty())
        AppSettings::setValue(QStringLiteral("Database/File"), file);
    // Relative folders in the rows lie under the fixture's folder; absolute ones stand as they
    // are.
    const QString expected = folder.startsWith(QLatin1Char('/')) ? folder : f.folder() + QLatin1Char('/') + folder;
    BackupWindow b;
    QCOMPARE(b.path->text(), expected);
    // With no folder to answer, the dialog counts as cancelled, and only the folder it started in
    // is checked.
    f.nextFolder.clear();
    press(&b.w, "cmdBrowse");
    QCOMPARE(f.lastDialogStart, expected);
}

void TestDataBackup::browse_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a folder") << "/mnt/usb/copies" << "/mnt/usb/copies";
    QTest::newRow("trailing slash cut") << "/mnt/usb/copies/" << "/mnt/usb/copies";
    // A trailing slash is cut, except from the root, where cutting it would leave nothing.
    QTest::newRow("the root stays") << "/" << "/";
    QTest::newRow("cancelled: empty") << "" << "";
}

void TestDataBackup::browse()
{
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    Fixture f(false);
    BackupWindow b;
    f.nextFolder = chosen;
    press(&b.w, "cmdBrowse");
    // The dialog starts at the default folder, not at the folder it answers with.
    QCOMPARE(f.lastDialogStart, f.folder() + QStringLiteral("/Database/Backup"));
    QCOMPARE(f.lastDialogTitle, QStringLiteral("Select folder to Backup your database."));
    QCOMPARE(b.path->text(), shown);
    if (shown.isEmpty()) {
        // Nothing to back up into: Start Backup does nothing, asks nothing.
        press(&b.w, "cmdStartBackup");
        QVERIFY(f.messages.isEmpty());
    }
}

void TestDataBackup::notFound_data()
{
    QTest::addColumn<QString>("setting"); // what the settings name
    QTest::newRow("no database file") << "missing";
    QTest::newRow("a PostgreSQL server") << "QPSQL";
}

void TestDataBackup::notFound()
{
    QFETCH(QString, setting);
    Fixture f;
    // The driver is set to PostgreSQL, which leaves no file to copy, or the file setting names a
    // database that does not exist.
    if (setting == QLatin1String("QPSQL"))
        AppSettings::setValue(QStringLiteral("Database/Driver"), setting);
    else
        AppSettings::setValue(QStringLiteral("Database/File"), f.folder() + QStringLiteral("/Database/None.db"));
    BackupWindow b;
    const QString folder = f.folder() + QStringLiteral("/copies");
    QVERIFY(QDir().mkpath(folder));

    // The backup asks first; No ends there.
    f.answers << Msg::Answer::No;
    b.backUpInto(f, folder);
    // Only the question was shown: No ends the backup before the database is looked for.
    QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, Question);
    QCOMPARE(shown[0].icon, Msg::Icon::Information);
    QCOMPARE(shown[0].buttons, Msg::Buttons::YesNo);

    // With no answer queued, the backup goes past the question, as the not-found message after it
    // shows.
    press(&b.w, "cmdStartBackup");
    shown = f.takeMessages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, Question);
    QCOMPARE(shown[1].text, NotFound);
    QCOMPARE(shown[1].icon, Msg::Icon::Exclamation);

    // The repair asks nothing.
    press(&b.w, "cmdRepair");
    shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, NotFound);
    QCOMPARE(shown[0].icon, Msg::Icon::Exclamation);
    // Nothing was written into the chosen folder, and the wait pointer is gone after the failure.
    QVERIFY(folderEntries(folder).isEmpty());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestDataBackup::backup()
{
    Fixture f;
    if (f.isPostgres())
        QSKIP("works on the SQLite file");
    f.addUser(1, QStringLiteral("Admin"), QStringLiteral("secret"), 0, 0, 1);
    addRecords(f, 1, 500);
    const QString folder = f.folder() + QStringLiteral("/copies");
    QVERIFY(QDir().mkpath(folder));
    {
        // A file that is not a database holds the Backup.db name, so the backup has to replace it,
        // not open it.
        QFile earlier(folder + QStringLiteral("/Backup.db"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier backup");
    }
    BackupWindow b;
    // The trailing slash is cut from the path shown, as the check after the messages shows.
    b.backUpInto(f, folder + QStringLiteral("/"));
    QCOMPARE(f.takeTexts(), QStringList({Question, BackedUp}));
    QCOMPARE(b.path->text(), folder);
    QVERIFY(!QGuiApplication::overrideCursor());

    // The earlier copy replaced by a sound one; nothing else left behind.
    const QString copy = folder + QStringLiteral("/Backup.db");
    QCOMPARE(folderEntries(folder), QStringList{"Backup.db"});
    QCOMPARE(query(copy, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    QCOMPARE(query(copy, QStringLiteral("SELECT count(*) FROM Tavelin")), QStringList{"500"});
    QCOMPARE(query(copy, QStringLiteral("SELECT UserName FROM Logins")), QStringList{"Nqzva"});
    // Neither the group nor others may read the copy.
    QCOMPARE(QFile::permissions(copy) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // A second backup into the same folder replaces the first.
    addRecords(f, 501, 600);
    press(&b.w, "cmdStartBackup");
    QCOMPARE(f.takeTexts(), QStringList({Question, BackedUp}));
    QCOMPARE(query(copy, QStringLiteral("SELECT count(*) FROM Tavelin")), QStringList{"600"});
    QCOMPARE(folderEntries(folder), QStringList{"Backup.db"});
}

void TestDataBackup::backupWhileWriting()
{
    // Another process adds records, one transaction each, while the copy is
    // made: the copy is sound and holds every record committed before it began.
    Fixture f;
    if (f.isPostgres())
        QSKIP("works on the SQLite file");
    // 30000 rows to start from, so the writer's inserts continue at key 30001.
    addRecords(f, 1, 30000);
    std::unique_ptr<QProcess> writer = startSqlite(database(f));
    QVERIFY2(writer, "the sqlite3 program is needed");
    const auto stop = qScopeGuard([&writer] { stopProcess(writer.get()); });
    // .timeout 20000 makes sqlite3 wait up to twenty seconds for a lock instead of failing an
    // insert while the backup holds the file.
    QByteArray script = ".timeout 20000\n";
    // Keys 30001 to 60000, one statement each and so one transaction each, which gives the backup
    // many commits to run into.
    for (int i = 30001; i <= 60000; ++i)
        script += QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, "
                                 "ChildCatID, Title1, FilePath, FileID, UpdatedBy) VALUES (%1, '2024-05-01', "
                                 "'2024-06-01', 1, 1, 1, 1, hex(randomblob(90)), '/new/%1.pdf', 1, 1);\n")
                      .arg(i)
                      .toUtf8();
    writer->write(script);
    // Waits until the writer has committed more than a hundred rows, so it is writing when the
    // backup starts.
    QTRY_VERIFY_WITH_TIMEOUT(f.scalar(QStringLiteral("SELECT count(*) FROM Tavelin")).toInt() > 30100, 20000);

    const QString folder = f.folder() + QStringLiteral("/copies");
    QVERIFY(QDir().mkpath(folder));
    BackupWindow b;
    f.nextFolder = folder;
    press(&b.w, "cmdBrowse");
    // The count just before Start Backup: the copy must hold at least this many rows.
    const int before = f.scalar(QStringLiteral("SELECT count(*) FROM Tavelin")).toInt();
    press(&b.w, "cmdStartBackup");
    QCOMPARE(f.takeTexts(), QStringList({Question, BackedUp}));
    QCOMPARE(writer->state(), QProcess::Running); // still writing after the copy
    const int after = f.scalar(QStringLiteral("SELECT count(*) FROM Tavelin")).toInt();
    // A count after the copy above the count before it shows at least one commit landed while the
    // copy was made.
    QVERIFY2(after > before, "the writer was not writing during the copy");

    const QString copy = folder + QStringLiteral("/Backup.db");
    QCOMPARE(query(copy, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    // One moment's state: records 1 to n, with n at least the count before.
    const QStringList range =
        query(copy, QStringLiteral("SELECT count(*) || ' ' || min(IndexID) || ' ' || max(IndexID) FROM Tavelin"))
            .value(0)
            .split(QLatin1Char(' '));
    QCOMPARE(range.size(), 3);
    QVERIFY2(range[0].toInt() >= before, qPrintable(range.join(' ')));
    QCOMPARE(range[1], QStringLiteral("1"));
    QCOMPARE(range[2], range[0]);
    QCOMPARE(folderEntries(folder), QStringList{"Backup.db"});
}

void TestDataBackup::backupFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("disk full") << "full";
    QTest::newRow("onto the database itself") << "itself";
}

void TestDataBackup::backupFails()
{
    QFETCH(QString, kind);
    Fixture f;
    if (f.isPostgres())
        QSKIP("works on the SQLite file");
    addRecords(f, 1, 2000);
    BackupWindow b;
    const QString folder = f.folder() + QStringLiteral("/copies");
    const QByteArray earlier = "an earlier backup";
    if (kind == QLatin1String("missing")) {
        // The window's default folder, which nothing creates.
        QCOMPARE(b.path->text(), f.folder() + QStringLiteral("/Database/Backup"));
    } else {
        QVERIFY(QDir().mkpath(folder));
        QFile copy(folder + QStringLiteral("/Backup.db"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(earlier);
        copy.close();
        f.nextFolder = folder;
        press(&b.w, "cmdBrowse");
    }
    // The current file size limit is saved so that the guard can put it back whichever way the
    // test ends.
    rlimit oldLimit {};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    // The guard runs on every exit, a failed QVERIFY or a QSKIP too: it restores the limit and
    // SIGXFSZ, lifts the immutable flag and gives the owner read, write and search on the folder
    // again.
    const auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, SIG_DFL);
        if (kind == QLatin1String("read-only"))
            setImmutable(folder, false);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (kind == QLatin1String("read-only")) {
        // Owner read and search only, so no new file can be made in the folder.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The superuser writes into read-only folders; not into immutable ones.
        if (access(QFile::encodeName(folder).constData(), W_OK) == 0 && !setImmutable(folder, true))
            QSKIP("this user may write into read-only folders");
    } else if (kind == QLatin1String("itself")) {
        // The settings name the file that the copy would replace.
        AppSettings::setValue(QStringLiteral("Database/File"), folder + QStringLiteral("/Backup.db"));
    } else if (kind == QLatin1String("full")) {
        // Files of this process cannot grow beyond 64 KiB: the copy meets a
        // full disk half-way.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = oldLimit;
        // 65536 bytes: 2000 rows with 180-character titles take several times that, so the copy
        // fails part way.
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    press(&b.w, "cmdStartBackup");
    // Restored at once, so nothing after Start Backup is held to the small limit; the guard
    // restores it again on exit.
    setrlimit(RLIMIT_FSIZE, &oldLimit);

    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, Question);
    // The second message is an error; its wording differs with the cause and is not compared.
    QCOMPARE(shown[1].icon, Msg::Icon::Critical);
    QVERIFY(!shown[1].text.isEmpty());
    QVERIFY(!QGuiApplication::overrideCursor());
    // The missing default folder is not created, and no file named after Backup is left beside the
    // database.
    if (kind == QLatin1String("missing")) {
        QVERIFY(!QFileInfo::exists(f.folder() + QStringLiteral("/Database/Backup")));
        QCOMPARE(folderEntries(f.folder() + QStringLiteral("/Database")).filter(QStringLiteral("Backup")),
                 QStringList());
    } else {
        // The earlier backup stays as it was, and no work file is left.
        QCOMPARE(folderEntries(folder), QStringList{"Backup.db"});
        QFile copy(folder + QStringLiteral("/Backup.db"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), earlier);
    }
}

void TestDataBackup::repair_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("sound file") << "sound";
    QTest::newRow("leftover Temp.db") << "temp";
    QTest::newRow("read-only file") << "read-only";
    QTest::newRow("the database named Temp.db") << "named temp";
}

void TestDataBackup::repair()
{
    QFETCH(QString, kind);
    Fixture f;
    if (f.isPostgres())
        QSKIP("works on the SQLite file");
    f.addUser(1, QStringLiteral("Admin"), QStringLiteral("secret"), 0, 0, 1);
    addRecords(f, 1, 3000);
    // Deleting two thirds of the rows leaves free pages, so the compaction must make the file
    // smaller.
    QVERIFY(f.exec(QStringLiteral("DELETE FROM Tavelin WHERE IndexID > 1000")));
    // The checkpoint writes the log into the main file, so the size taken next covers every page.
    QVERIFY(f.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    QString file = database(f);
    const qint64 size = QFileInfo(file).size();
    const QString temp = f.folder() + QStringLiteral("/Database/Temp.db");
    if (kind == QLatin1String("named temp")) {
        // The settings name a file called like the work file: it is the
        // database, and stays.
        QVERIFY(QFile::copy(file, temp));
        AppSettings::setValue(QStringLiteral("Database/File"), temp);
        file = temp;
    } else if (kind == QLatin1String("temp")) {
        // A leftover file under the work file's name does not stop the repair, and it is gone
        // afterwards.
        QFile work(temp);
        QVERIFY(work.open(QIODevice::WriteOnly));
        work.write("half a copy");
    } else if (kind == QLatin1String("read-only")) {
        // The repair still succeeds on a file its owner may only read, and the owner may write it
        // afterwards.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
    }
    // This program's connections let go of the file: the shared one and the
    // report environment's.
    QVERIFY(TavelinDE::instance().rscmdFileList.Open(nullptr));
    // Both report open before the repair, so the checks after it show that the repair left them
    // closed.
    QVERIFY(TavelinDE::instance().DECon());

    BackupWindow b;
    press(&b.w, "cmdRepair");
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, Sound);
    QCOMPARE(shown[0].icon, Msg::Icon::Information);
    QVERIFY(!QGuiApplication::overrideCursor());
    // The work file exists afterwards only when it is the database itself.
    QCOMPARE(QFileInfo::exists(temp), kind == QLatin1String("named temp"));
    QVERIFY(!gConnection);
    QVERIFY(!TavelinDE::instance().DECon());
    QVERIFY(QFile::permissions(file) & QFileDevice::WriteOwner);

    // Compacted in place, every row kept.
    QVERIFY2(QFileInfo(file).size() < size, qPrintable(QStringLiteral("%1 -> %2").arg(size).arg(QFileInfo(file).size())));
    QCOMPARE(query(file, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    QCOMPARE(query(file, QStringLiteral("SELECT count(*) FROM Tavelin")), QStringList{"1000"});
    QCOMPARE(query(file, QStringLiteral("SELECT UserName FROM Logins")), QStringList{"Nqzva"});
}

void TestDataBackup::repairBusy()
{
    // Another process holds a write transaction on the file: the compaction
    // cannot run, says so, and the file stays as it was.
    Fixture f;
    if (f.isPostgres())
        QSKIP("works on the SQLite file");
    addRecords(f, 1, 2000);
    QVERIFY(f.exec(QStringLiteral("DELETE FROM Tavelin WHERE IndexID > 1000")));
    QVERIFY(f.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    const QString file = database(f);
    const QByteArray before = fileHash(file);

    std::unique_ptr<QProcess> other = startSqlite(file);
    QVERIFY2(other, "the sqlite3 program is needed");
    const auto stop = qScopeGuard([&other] { stopProcess(other.get()); });
    // BEGIN IMMEDIATE takes the write lock, and the other process keeps it, since it never
    // commits.
    other->write("BEGIN IMMEDIATE;\n");
    // The child runs the statement on its own time, so the probe is retried until it sees the lock
    // from here.
    QTRY_VERIFY_WITH_TIMEOUT(writeLocked(file), 10000);

    // 300 ms: the repair gives up on the lock quickly instead of waiting; cleanup resets it.
    CommandTimeout::setMilliseconds(300);
    BackupWindow b;
    press(&b.w, "cmdRepair");
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    QCOMPARE(shown[0].text, QStringLiteral("Another user is saving at the moment. Please try again."));
    QVERIFY(!QGuiApplication::overrideCursor());
    // The file's bytes and its rows are as they were before the failed attempt.
    QCOMPARE(fileHash(file), before);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Tavelin")).toInt(), 1000);

    // Once the other process lets go, the same button compacts the file.
    stopProcess(other.get());
    press(&b.w, "cmdRepair");
    QCOMPARE(f.takeTexts(), QStringList{Sound});
    // The bytes changed, so the compaction ran this time.
    QVERIFY(fileHash(file) != before);
}

void TestDataBackup::repairDamaged()
{
    // A damaged file: its findings, and the file is not touched.
    Fixture f;
    if (f.isPostgres())
        QSKIP("works on the SQLite file");
    addRecords(f, 1, 2000);
    const QString file = database(f);
    // The cells of the index's root page now point nowhere, so the check reports page errors.
    damageIndexPage(f, file, "ix_Tavelin_DocDate");
    const QByteArray before = fileHash(file);
    const QString temp = f.folder() + QStringLiteral("/Database/Temp.db");
    // An empty file under the work file's name; the repair removes it even though it stops at the
    // findings.
    QFile(temp).open(QIODevice::WriteOnly);

    BackupWindow b;
    press(&b.w, "cmdRepair");
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    // The findings name a page and run to fewer than twelve lines.
    QVERIFY2(shown[0].text.contains(QLatin1String("page")), qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.count(QLatin1Char('\n')) < 12, qPrintable(shown[0].text));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(fileHash(file), before);
    QVERIFY(!QFileInfo::exists(temp));
}

void TestDataBackup::repairIndexes()
{
    // Indexes that no longer match their rows are rebuilt; the file is then
    // sound, compacted, and every row is kept.
    Fixture f;
    if (f.isPostgres())
        QSKIP("works on the SQLite file");
    addRecords(f, 1, 2000);
    const QString file = database(f);
    QVERIFY(damageDateIndex(file));
    // Before the repair the check reports rows missing from the index, so the repair starts from a
    // real finding.
    QVERIFY(query(file, QStringLiteral("PRAGMA integrity_check")).value(0).contains(QLatin1String("missing from index")));

    BackupWindow b;
    press(&b.w, "cmdRepair");
    QCOMPARE(f.takeTexts(), QStringList{Sound});
    QCOMPARE(query(file, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    QCOMPARE(query(file, QStringLiteral("SELECT count(*) FROM Tavelin")), QStringList{"2000"});
}

void TestDataBackup::repairIndexesAndMore()
{
    // Damaged indexes beside a finding that a rebuild cannot mend: nothing is
    // written, the first ten findings are shown.
    Fixture f;
    if (f.isPostgres())
        QSKIP("works on the SQLite file");
    addRecords(f, 1, 2000);
    const QString file = database(f);
    QVERIFY(damageDateIndex(file));
    // A row that its table's check refuses, written past the check.
    QVERIFY(onOwnConnection(file, {QStringLiteral("PRAGMA ignore_check_constraints=ON"),
                                   QStringLiteral("INSERT INTO Logins (UserID, UserName, Password, \"View\", \"Save\", "
                                                  "Modify, UpdatedBy) VALUES (0, 'x', 'x', 0, 0, 0, 1)"),
                                   QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")}));
    const QByteArray before = fileHash(file);

    BackupWindow b;
    press(&b.w, "cmdRepair");
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    // Nine line breaks mean ten findings, one per line, although the index damage alone makes one
    // finding for each of the 2000 rows.
    QCOMPARE(shown[0].text.count(QLatin1Char('\n')), 9);
    QCOMPARE(fileHash(file), before);
}

namespace {
// The backup folder of the tests below, with things of the user's own in it.
const QStringList UsersThings = {QStringLiteral("Backup.db.tavelin-partial-abc"),
                                 QStringLiteral("Backup.db.tavelin-partial-abcdef.txt"),
                                 QStringLiteral("Backup.db.x1y2z3"), QStringLiteral("notes.txt")};

// Each file holds a short text of the user's; three of their names begin like Backup.db's work
// files.
void putUsersThings(const QString &folder)
{
    for (const QString &name : UsersThings) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's");
    }
}

// Sorted so that it matches folderEntries, which lists by name.
QStringList withBackup(QStringList names)
{
    names << QStringLiteral("Backup.db");
    names.sort();
    return names;
}
} // namespace

void TestDataBackup::backupLeavesNoWork()
{
    // Work files of earlier backups (and their journals) go; the user's
    // own files stay, also those named much like them.
    Fixture f;
    if (f.isPostgres())
        QSKIP("works on the SQLite file");
    addRecords(f, 1, 500);
    const QString folder = f.folder() + QStringLiteral("/copies");
    QVERIFY(QDir().mkpath(folder));
    putUsersThings(folder);
    // Names with a six-character tag after the partial prefix, alone or followed by -journal, are
    // leftovers the backup removes. The user's names, with a three-character tag, a tag followed
    // by .txt, or no such prefix, stay.
    for (const char *leftover : {"Backup.db.tavelin-partial-a1B2c3", "Backup.db.tavelin-partial-a1B2c3-journal",
                                 "Backup.db.tavelin-partial-ZZZZZZ-journal", "Backup.db.tavelin-partial-000000"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(leftover));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half a copy");
    }
    BackupWindow b;
    b.backUpInto(f, folder);
    QCOMPARE(f.takeTexts(), QStringList({Question, BackedUp}));
    QCOMPARE(folderEntries(folder), withBackup(UsersThings));
}

void TestDataBackup::backupKilled()
{
    // Backups killed half-way, then one complete backup: the folder holds
    // Backup.db and what the user put there.
    Fixture f;
    if (f.isPostgres())
        QSKIP("works on the SQLite file");
    // 60000 rows make the copy slow enough to be caught while it grows.
    addRecords(f, 1, 60000);
    const QString folder = f.folder() + QStringLiteral("/copies");
    QVERIFY(QDir().mkpath(folder));
    putUsersThings(folder);
    const QStringList before = folderEntries(folder);
    int killedHalfWay = 0;
    for (int run = 0; run < 3; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child finds the database and the folder in one variable, split at the newline; main
        // runs backupChild instead of the tests when the variable is set.
        env.insert(QStringLiteral("TAVELIN_BACKUP_CHILD"), database(f) + QLatin1Char('\n') + folder);
        child.setProcessEnvironment(env);
        // The child is this same test program.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Killed once its copy has begun to grow.
        QElapsedTimer waited;
        waited.start();
        bool growing = false;
        // Polls without sleeping for a new file over 64 KiB, which is a copy under way, until the
        // child ends or 20 seconds pass.
        while (!growing && child.state() == QProcess::Running && waited.elapsed() < 20000) {
            const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
            for (const QFileInfo &file : files)
                growing = growing || (!before.contains(file.fileName()) && file.size() > 64 * 1024);
        }
        if (growing) {
            ::kill(pid_t(child.processId()), SIGKILL);
            ++killedHalfWay;
        }
        child.waitForFinished();
    }
    // A fast run may finish before the poll sees its file; at least one of the three must be
    // caught.
    QVERIFY2(killedHalfWay > 0, "no backup was caught half-way");
    // The killed runs left files behind, which the next backup has to clear.
    QVERIFY(folderEntries(folder).size() > before.size()); // the killed ones' leftovers

    BackupWindow b;
    b.backUpInto(f, folder);
    QCOMPARE(f.takeTexts(), QStringList({Question, BackedUp}));
    QCOMPARE(folderEntries(folder), withBackup(UsersThings));
    // The complete backup holds every row, not a part of an earlier run.
    QCOMPARE(query(folder + QStringLiteral("/Backup.db"), QStringLiteral("SELECT count(*) FROM Tavelin")),
             QStringList{"60000"});
}

void TestDataBackup::backupOfDamaged_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("an index out of step with its rows") << "index";
    QTest::newRow("a damaged page") << "page";
}

void TestDataBackup::backupOfDamaged()
{
    // A damaged database never replaces the earlier backup.
    QFETCH(QString, damage);
    Fixture f;
    if (f.isPostgres())
        QSKIP("works on the SQLite file");
    addRecords(f, 1, 2000);
    const QString file = database(f);
    // Either the index no longer matches its rows while its pages stay sound, or its root page is
    // damaged.
    if (damage == QLatin1String("index"))
        QVERIFY(damageDateIndex(file));
    else
        damageIndexPage(f, file, "ix_Tavelin_DocDate");
    const QString folder = f.folder() + QStringLiteral("/copies");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray earlier = "an earlier, good backup";
    {
        QFile copy(folder + QStringLiteral("/Backup.db"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(earlier);
    }
    BackupWindow b;
    b.backUpInto(f, folder);
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 2);
    // The second message says the backup was not taken and points to the repair.
    QCOMPARE(shown[1].text, DamagedNotTaken);
    QCOMPARE(shown[1].icon, Msg::Icon::Critical);
    // The earlier backup keeps its bytes, and no work file is left beside it.
    QCOMPARE(folderEntries(folder), QStringList{"Backup.db"});
    QFile copy(folder + QStringLiteral("/Backup.db"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), earlier);
}

// In a child process (see backupKilled): one backup, nothing shown.
int backupChild(int argc, char *argv[])
{
    // A core application only: the child shows no window and no message.
    QCoreApplication app(argc, argv);
    const QStringList args = qEnvironmentVariable("TAVELIN_BACKUP_CHILD").split(QLatin1Char('\n'));
    QString error;
    // Exit code 0 only when the backup was taken; the error text is not used.
    return DatabaseFile::Backup(args.value(0), args.value(1), &error) == DatabaseFile::BackupResult::Taken ? 0 : 1;
}

int main(int argc, char *argv[])
{
    // The child's branch comes before any QApplication is made, since a process may hold only one
    // application object.
    if (qEnvironmentVariableIsSet("TAVELIN_BACKUP_CHILD"))
        return backupChild(argc, argv);
    // A widget application, since the tests show windows.
    QApplication app(argc, argv);
    TestDataBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmDataBackup.moc"

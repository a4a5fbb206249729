// A purge with files ended at any moment (a child process killed at a step of
// it) is settled at the next login: either every old record is there with
// every file at its path, or no old record is there and no file is left set
// aside; the files of kept records are untouched and the plan is gone.
#include "common/Fixture.h"

#include "admin/OldRecordFiles.h"
#include "admin/PurgePlan.h"
#include "admin/frmSettings.h"
#include "app/MDI.h"
#include "app/frmLogin.h"
#include "data/Connection.h"
#include "data/DatabaseFile.h"
#include "data/DatabaseIdentity.h"
#include "data/DbSettings.h"
#include "data/Rights.h"
#include "platform/Environment.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

using Step = PurgeSteps::Step;

const QDate Cutoff(2010, 4, 25);
const QString Question =
    QStringLiteral("Confirm once again whether to proceed or not.\nAll records before 25/Apr/2010 will be deleted.");
const QString Aside = QStringLiteral(".tavelin-purged");
const QString NotRun =
    QStringLiteral("This purge did not run: an earlier purge on this workstation is not settled.\n");
// How a message on a plan that stays begins: its records are there, or gone.
const QString RecordsThere = QStringLiteral("An interrupted purge could not put back or delete these files");
const QString RecordsGone = QStringLiteral("An earlier purge deleted its records, but these of its files");
// How it names a file.
const QString NotTheFileSetAside = QStringLiteral(": another file than the one set aside has this name");
const QString NotItsFolder =
    QStringLiteral(": its folder is not the one it was set aside in (a share that is not mounted?)");

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList namesIn(const QString &dir, const QString &pattern)
{
    return QDir(dir).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Moves a file over another, as a program that saves a file whole does.
bool replaceFile(const QString &path, const QByteArray &content)
{
    const QString work = path + QStringLiteral(".new");
    return writeFile(work, content)
        && ::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) == 0;
}

timespec modifiedOf(const QString &path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mtim;
}

bool setModified(const QString &path, const timespec &when)
{
    const timespec times[2] = {{0, UTIME_OMIT}, when};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// A plan as the first version wrote it, of the files of plan (read from a
// plan of today's version), each known by the device of its folder, moved
// by deviceShift, and its inode.
QByteArray firstVersionBytes(const PurgePlan &plan, quint64 deviceShift)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    const QByteArray magic("Tavelin purge plan\n");
    out.writeRawData(magic.constData(), int(magic.size()));
    out << quint32(1) << plan.database.key.toUtf8() << plan.database.name.toUtf8()
        << qint64(plan.cutoff.toJulianDay()) << quint64(plan.files.size());
    for (const PurgePlan::File &file : plan.files) {
        out << file.path.toUtf8() << FileIdentity::Of(QFileInfo(file.path).path()).device + deviceShift << file.inode
            << quint32(file.indexIds.size());
        for (const qint32 id : file.indexIds)
            out << id;
    }
    return data + QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// Gives the database its identity (another one when renew), as the setup
// tool does; answers it, empty when the database has none.
QString giveIdentity(bool renew = false)
{
    DbConnection c;
    QString error, identity;
    const bool given = c.open(DbSettings::load(), &error)
        && (!renew
            || c.execute(c.isPostgres() ? QStringLiteral("DROP TABLE IF EXISTS DatabaseIdentity")
                                        : QStringLiteral("PRAGMA user_version = 0"),
                         {}, &error))
        && c.beginTrans(&error) && DatabaseIdentity::Create(c, &error) && c.commitTrans(&error)
        && DatabaseIdentity::Ensure(c, &identity, &error);
    if (!given)
        qWarning("%s", qPrintable(error));
    return identity;
}

// The login window shown, or null.
frmLogin *loginWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *login = qobject_cast<frmLogin *>(w); login && login->isVisible())
            return login;
    return nullptr;
}

// Old records 1-8 with a file each; 9 names the file of 1 too, spelt
// otherwise; 14 names a hard link of the file of 8 (a name of its own);
// 10 names, spelt otherwise, the file of kept record 12; 11 names a missing
// file; 13 is kept with its own file. A purge sets aside nine files.
struct Office
{
    Fixture &f;
    QString docs = f.folder() + QStringLiteral("/docs/");
    static constexpr int OldFiles = 8;
    static constexpr int SetAside = OldFiles + 1;
    const QString AllIds = QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14");
    static constexpr int OldRecords = 12;

    QString oldFile(int i) const { return docs + QStringLiteral("old-%1.pdf").arg(i); }
    QString hardLink() const { return docs + QStringLiteral("hard-7.pdf"); }
    QStringList keptFiles() const { return {docs + QStringLiteral("shared.pdf"), docs + QStringLiteral("kept.pdf")}; }

    void build()
    {
        for (int i = 0; i < OldFiles; ++i) {
            QVERIFY(writeFile(oldFile(i), "old " + QByteArray::number(i)));
            add(i + 1, QDate(2008, 1, 1).addDays(i), oldFile(i));
        }
        add(9, QDate(2009, 6, 1), docs + QStringLiteral("./old-0.pdf"));
        QCOMPARE(::link(QFile::encodeName(oldFile(7)).constData(), QFile::encodeName(hardLink()).constData()), 0);
        add(14, QDate(2009, 6, 4), hardLink());
        add(10, QDate(2009, 6, 2), docs + QStringLiteral("./shared.pdf"));
        add(11, QDate(2009, 6, 3), docs + QStringLiteral("missing.pdf"));
        for (const QString &kept : keptFiles())
            QVERIFY(writeFile(kept, "kept " + QFileInfo(kept).fileName().toUtf8()));
        add(12, QDate(2011, 1, 1), keptFiles()[0]);
        add(13, QDate(2012, 1, 1), keptFiles()[1]);
        f.addUser(1, QStringLiteral("Admin"), QStringLiteral("secret"), 0, 0, 1);
        QVERIFY(AppSettings::sync());
    }
    void add(int id, const QDate &date, const QString &path)
    {
        QVERIFY2(f.exec(QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, "
                                       "SubCatID, ChildCatID, FilePath, FileID, UpdatedBy) "
                                       "VALUES (?, ?, ?, 1, 1, 1, 1, ?, 1, 1)"),
                        {id, date, date, path}),
                 qPrintable(f.lastError));
    }
    QString ids() const
    {
        QStringList out;
        for (const QVariantList &row : f.rows(QStringLiteral("SELECT IndexID FROM Tavelin ORDER BY IndexID")))
            out << row[0].toString();
        return out.join(QLatin1Char(','));
    }
    QStringList setAside() const { return namesIn(docs, QLatin1Char('*') + Aside); }
    QStringList plans() const { return namesIn(PurgePlan::Folder(), QStringLiteral("*")); }

    // The office after a purge that finished, or one that never happened.
    void expectWhole(bool purged) const
    {
        QCOMPARE(ids(), purged ? QStringLiteral("12,13") : AllIds);
        for (int i = 0; i < OldFiles; ++i)
            QCOMPARE(contentOf(oldFile(i)), purged ? QByteArray("<missing>") : "old " + QByteArray::number(i));
        QCOMPARE(contentOf(hardLink()), purged ? QByteArray("<missing>") : QByteArray("old 7"));
        for (const QString &kept : keptFiles())
            QCOMPARE(contentOf(kept), "kept " + QFileInfo(kept).fileName().toUtf8());
        QCOMPARE(setAside(), QStringList());
        QCOMPARE(plans(), QStringList());
    }
};

// Starts this test program as a child that purges (or logs in) and, at the
// given step, ends itself or stops (SIGSTOP, a workstation frozen), with its
// own command time-out (0: as usual).
enum class Ending { Kill, Stop };
bool startChild(QProcess &child, const Fixture &f, const QString &mode, Step step, int done,
                Ending ending = Ending::Kill, int commandTimeout = 0)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVELIN_PURGE_CHILD"),
               QStringList{f.folder(), mode, QString::number(int(step)), QString::number(done),
                           ending == Ending::Stop ? QStringLiteral("stop") : QStringLiteral("kill"),
                           QString::number(commandTimeout)}
                   .join(QLatin1Char('\n')));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    return child.waitForStarted();
}

// Runs the child to its end; true when it ended itself at its step.
bool killedAt(const Fixture &f, const QString &mode, Step step, int done)
{
    QProcess child;
    if (!startChild(child, f, mode, step, done) || !child.waitForFinished(120000))
        return false;
    return child.exitStatus() == QProcess::CrashExit;
}

bool isStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) == "T";
}

// Logs in as a user would; true when the main window opened.
bool logIn(const QString &user = QStringLiteral("Admin"), const QString &password = QStringLiteral("secret"))
{
    closeMainWindows();
    frmLogin w;
    w.show();
    control<QLineEdit>(&w, "txtUserName")->setText(user);
    control<QLineEdit>(&w, "txtPassword")->setText(password);
    press(&w, "cmdLogin");
    return mainWindow() != nullptr;
}

// Presses Proceed with the files ticked; answers the label's text.
QString purge()
{
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    control<QDateEdit>(&w, "dtpDelete")->setDate(Cutoff);
    control<QCheckBox>(&w, "chkFiles")->setChecked(true);
    press(&w, "cmdDelete");
    return control<QLabel>(&w, "lblProcess")->text();
}

} // namespace

class TestInterruptedPurge : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { closeMainWindows(); }
    void killedAnywhere_data();
    void killedAnywhere();
    void settledLater_data();
    void settledLater();
    void manyFilesUnsettled();
    void unreadablePlan_data();
    void unreadablePlan();
    void firstVersionPlan_data();
    void firstVersionPlan();
    void planReplacedWhileSettled();
    void recordAddedMeanwhile_data();
    void recordAddedMeanwhile();
    void saveLockHeld();
    void longSettlingHoldsTheLock();
    void stoppedPurgeLosesTheLock();
    void planOfAnotherDatabase();
    void databaseReachedOtherwise_data();
    void databaseReachedOtherwise();
};

void TestInterruptedPurge::killedAnywhere_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("done");
    // A second kill, while the login settles the plan: -1 for none.
    QTest::addColumn<int>("settledBeforeKill");
    QTest::addColumn<bool>("purged");
    // What comes next: a login, or (logged in already) a purge, which
    // settles the plan before it begins.
    QTest::addColumn<bool>("thenPurge");
    // Its work file is left: the next login removes it.
    QTest::newRow("plan cut short while written") << int(Step::PlanPiece) << 1 << -1 << false << false;
    QTest::newRow("plan written, nothing moved") << int(Step::PlanWritten) << 0 << -1 << false << false;
    QTest::newRow("some files set aside") << int(Step::SetAside) << 3 << -1 << false << false;
    QTest::newRow("every file set aside, before the commit") << int(Step::SetAside) << 9 << -1 << false << false;
    QTest::newRow("after the commit") << int(Step::Committed) << 0 << -1 << true << false;
    QTest::newRow("half-way through deleting") << int(Step::Deleted) << 4 << -1 << true << false;
    QTest::newRow("half-way through settling, records kept") << int(Step::SetAside) << 6 << 3 << false << false;
    QTest::newRow("half-way through settling, records gone") << int(Step::Deleted) << 2 << 3 << true << false;
    QTest::newRow("set aside, then a purge") << int(Step::SetAside) << 5 << -1 << false << true;
    QTest::newRow("half-way through deleting, then a purge") << int(Step::Deleted) << 5 << -1 << true << true;
}

void TestInterruptedPurge::killedAnywhere()
{
    QFETCH(int, step);
    QFETCH(int, done);
    QFETCH(int, settledBeforeKill);
    QFETCH(bool, purged);
    QFETCH(bool, thenPurge);
    Fixture f;
    Office office{f};
    office.build();

    QVERIFY2(killedAt(f, QStringLiteral("purge"), Step(step), done), "the purge was not ended at its step");
    QCOMPARE(office.plans().size(), 1);
    if (settledBeforeKill >= 0) {
        QVERIFY2(killedAt(f, QStringLiteral("login"), Step::Settled, settledBeforeKill),
                 "the login was not ended while it settled");
        QCOMPARE(office.plans().size(), 1);
    }

    if (thenPurge) {
        QCOMPARE(purge(), QStringLiteral("Processed %1 records.").arg(purged ? 0 : Office::OldRecords));
        QCOMPARE(f.takeTexts(), QStringList{Question});
        office.expectWhole(true);
        return;
    }
    QVERIFY(logIn());
    QCOMPARE(f.takeTexts(), QStringList());
    office.expectWhole(purged);
    // A purge after it does the rest as usual.
    QCOMPARE(purge(), QStringLiteral("Processed %1 records.").arg(purged ? 0 : Office::OldRecords));
    QCOMPARE(f.takeTexts(), QStringList{Question});
    office.expectWhole(true);
}

void TestInterruptedPurge::settledLater_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a file placed at the original path") << "file";
    // Its files are missing then: no proof that they are gone.
    QTest::newRow("the folder is away, as a share not mounted") << "folder";
    QTest::newRow("an empty folder in its place, as a share's mount point") << "empty folder";
    // The name set aside holds another file: another inode, or the same
    // inode with another size or modification time, each alone.
    QTest::newRow("another file at the name set aside") << "another file";
    QTest::newRow("the file set aside grown since") << "grown";
    QTest::newRow("the file set aside touched since") << "touched";
}

void TestInterruptedPurge::settledLater()
{
    QFETCH(QString, obstacle);
    Fixture f;
    Office office{f};
    office.build();
    QVERIFY(killedAt(f, QStringLiteral("purge"), Step::SetAside, Office::SetAside));
    const QString docs = f.folder() + QStringLiteral("/docs");
    const QString away = f.folder() + QStringLiteral("/away");
    const QString aside = office.oldFile(3) + Aside;
    const timespec modified = modifiedOf(aside);
    const qint64 size = QFileInfo(aside).size();
    QString named; // the line naming old-3.pdf
    if (obstacle == QLatin1String("file")) {
        QVERIFY(writeFile(office.oldFile(3), "placed meanwhile"));
        named = office.oldFile(3) + QStringLiteral(": File exists");
    } else if (obstacle.endsWith(QLatin1String("folder"))) {
        QVERIFY(QDir().rename(docs, away));
        if (obstacle == QLatin1String("empty folder")) {
            QVERIFY(QDir().mkdir(docs));
            named = office.oldFile(3) + NotItsFolder;
        } else {
            named = office.oldFile(3) + QStringLiteral(": No such file or directory");
        }
    } else {
        if (obstacle == QLatin1String("another file")) {
            QVERIFY(QFile::rename(aside, away));
            QVERIFY(writeFile(aside, contentOf(away)));
        } else if (obstacle == QLatin1String("grown")) {
            QVERIFY(QFile::resize(aside, size + 1));
        } else {
            timespec later = modified;
            later.tv_sec += 1;
            QVERIFY(setModified(aside, later));
        }
        if (obstacle != QLatin1String("touched"))
            QVERIFY(setModified(aside, modified));
        named = aside + NotTheFileSetAside;
    }

    QVERIFY(logIn());
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    const QStringList lines = shown[0].text.split(QLatin1Char('\n'));
    QVERIFY2(lines[0].startsWith(RecordsThere), qPrintable(shown[0].text));
    if (obstacle.endsWith(QLatin1String("folder"))) {
        // Every file of the folder is named.
        QCOMPARE(lines.size(), 1 + Office::SetAside);
        QVERIFY2(lines.contains(named), qPrintable(shown[0].text));
    } else {
        QCOMPARE(lines.mid(1), QStringList{named});
    }
    QCOMPARE(office.plans().size(), 1);
    QCOMPARE(office.ids(), office.AllIds);

    // No purge begins while the plan stays.
    purge();
    const QList<RecordedMessage> atPurge = f.takeMessages();
    QCOMPARE(atPurge.size(), 2);
    QCOMPARE(atPurge[0].text, Question);
    QCOMPARE(atPurge[1].text, NotRun + shown[0].text);
    QCOMPARE(office.plans().size(), 1);
    QCOMPARE(office.ids(), office.AllIds);

    // Once the path is free (the share back, the file set aside as it
    // was), the next login settles it.
    if (obstacle == QLatin1String("file")) {
        QVERIFY(QFile::remove(office.oldFile(3)));
    } else if (obstacle.endsWith(QLatin1String("folder"))) {
        if (obstacle == QLatin1String("empty folder"))
            QVERIFY(QDir().rmdir(docs));
        QVERIFY(QDir().rename(away, docs));
    } else {
        if (obstacle == QLatin1String("another file"))
            QCOMPARE(::rename(QFile::encodeName(away).constData(), QFile::encodeName(aside).constData()), 0);
        else if (obstacle == QLatin1String("grown"))
            QVERIFY(QFile::resize(aside, size));
        QVERIFY(setModified(aside, modified));
    }
    QVERIFY(logIn());
    QCOMPARE(f.takeTexts(), QStringList());
    office.expectWhole(false);
}

void TestInterruptedPurge::manyFilesUnsettled()
{
    // A message names at most 20 files, then how many more.
    Fixture f;
    Office office{f};
    QStringList files;
    for (int i = 0; i < 25; ++i) {
        files << office.docs + QStringLiteral("letter-%1.pdf").arg(i);
        QVERIFY(writeFile(files.last(), "letter " + QByteArray::number(i)));
        office.add(i + 1, QDate(2008, 1, 1).addDays(i), files.last());
    }
    f.addUser(1, QStringLiteral("Admin"), QStringLiteral("secret"), 0, 0, 1);
    QVERIFY(AppSettings::sync());
    QVERIFY(killedAt(f, QStringLiteral("purge"), Step::Committed, 0));
    for (const QString &file : files)
        QVERIFY(replaceFile(file + Aside, "another"));

    QVERIFY(logIn());
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    const QStringList lines = shown[0].text.split(QLatin1Char('\n'));
    QVERIFY2(lines[0].startsWith(RecordsGone), qPrintable(shown[0].text));
    QCOMPARE(lines.size(), 1 + 20 + 1);
    for (int i = 1; i <= 20; ++i)
        QVERIFY2(lines[i].endsWith(Aside + NotTheFileSetAside) && files.contains(lines[i].section(Aside, 0, 0)),
                 qPrintable(lines[i]));
    QCOMPARE(lines.last(), QStringLiteral("and 5 more"));
    QCOMPARE(office.plans().size(), 1);
    for (const QString &file : files)
        QCOMPARE(contentOf(file + Aside), QByteArray("another"));
}

void TestInterruptedPurge::unreadablePlan_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut short") << "cut";
    QTest::newRow("a byte changed") << "byte";
    QTest::newRow("unknown version") << "version";
}

void TestInterruptedPurge::unreadablePlan()
{
    QFETCH(QString, damage);
    Fixture f;
    Office office{f};
    office.build();
    QVERIFY(killedAt(f, QStringLiteral("purge"), Step::SetAside, 5));
    const QString plan = PurgePlan::Folder() + QLatin1Char('/') + office.plans().value(0);
    QByteArray bytes = contentOf(plan);
    if (damage == QLatin1String("cut"))
        bytes.chop(7);
    else if (damage == QLatin1String("byte"))
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
    else
        bytes[QByteArray("Tavelin purge plan\n").size() + 3] = 3; // the version, stored big-endian
    QVERIFY(writeFile(plan, bytes));
    const QStringList aside = office.setAside();
    QCOMPARE(aside.size(), 5);

    // Reported at each login, and acted on by none.
    for (int login = 0; login < 2; ++login) {
        QVERIFY(logIn());
        const QList<RecordedMessage> shown = f.takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, Msg::Icon::Critical);
        QVERIFY2(shown[0].text.contains(plan + QStringLiteral(": ")), qPrintable(shown[0].text));
    }
    // No purge starts while it is there.
    purge();
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, Question);
    QVERIFY(shown[1].text.contains(plan + QStringLiteral(": ")));
    QCOMPARE(contentOf(plan), bytes);
    QCOMPARE(office.setAside(), aside);
    QCOMPARE(office.ids(), office.AllIds);
}

void TestInterruptedPurge::firstVersionPlan_data()
{
    QTest::addColumn<quint64>("deviceShift");
    QTest::addColumn<bool>("relativeEntry");
    QTest::newRow("device numbers as they are") << quint64(0) << false;
    // As after a share was mounted again: nothing tells that its files are
    // the ones set aside, nor that the folder is the same.
    QTest::newRow("device numbers changed") << quint64(1) << false;
    // Written by a version that took such paths from the current folder.
    QTest::newRow("an entry with a relative path") << quint64(0) << true;
}

void TestInterruptedPurge::firstVersionPlan()
{
    // A plan that an earlier version of the program left.
    QFETCH(quint64, deviceShift);
    QFETCH(bool, relativeEntry);
    Fixture f;
    Office office{f};
    office.build();
    QVERIFY(killedAt(f, QStringLiteral("purge"), Step::SetAside, 5));
    const QString current = f.folder() + QStringLiteral("/started-here/");
    QVERIFY(writeFile(current + QStringLiteral("victim.txt") + Aside, "victim"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current));
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    const QString written = PurgePlan::Folder() + QLatin1Char('/') + office.plans().value(0);
    PurgePlan plan;
    QString error;
    QCOMPARE(PurgePlan::Read(written, &plan, &error), PurgePlan::ReadResult::Read);
    QCOMPARE(int(plan.files.size()), Office::SetAside);
    if (relativeEntry)
        plan.files.push_back({QStringLiteral("victim.txt"), 1, 1, 0, 0, {99}, 0});
    QVERIFY(QFile::remove(written));
    QVERIFY(writeFile(PurgePlan::FileFor({QString(), plan.database.key, QString(), QString()}),
                      firstVersionBytes(plan, deviceShift)));
    const QStringList aside = office.setAside();
    QCOMPARE(aside.size(), 5);

    QVERIFY(logIn());
    if (relativeEntry) {
        // Named, never settled: the plan stays; the others are back.
        QCOMPARE(f.takeTexts(), QStringList{RecordsThere + QStringLiteral(", set aside under names ending in "
                                                                         ".tavelin-purged; the next login tries again "
                                                                         "(see Help, \"Old Records\"):\nvictim.txt: "
                                                                         "not an absolute path; no file of it is "
                                                                         "touched")});
        QCOMPARE(contentOf(current + QStringLiteral("victim.txt") + Aside), QByteArray("victim"));
        QCOMPARE(office.plans().size(), 1);
        QCOMPARE(office.setAside(), QStringList());
        QCOMPARE(office.ids(), office.AllIds);
        return;
    }
    QCOMPARE(contentOf(current + QStringLiteral("victim.txt") + Aside), QByteArray("victim"));
    if (deviceShift == 0) {
        QCOMPARE(f.takeTexts(), QStringList());
        office.expectWhole(false);
        return;
    }
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    const QStringList lines = shown[0].text.split(QLatin1Char('\n'));
    QVERIFY2(lines[0].startsWith(RecordsThere), qPrintable(shown[0].text));
    QCOMPARE(lines.size(), 1 + Office::SetAside);
    // One set aside, and one that never was.
    QVERIFY2(lines.contains(office.oldFile(0) + Aside + NotTheFileSetAside), qPrintable(shown[0].text));
    QVERIFY2(lines.contains(office.hardLink() + NotItsFolder), qPrintable(shown[0].text));
    QCOMPARE(office.plans().size(), 1);
    QCOMPARE(office.setAside(), aside);
    QCOMPARE(office.ids(), office.AllIds);
}

void TestInterruptedPurge::planReplacedWhileSettled()
{
    // Another plan written at the same path while a login settles one (by
    // another program sharing this data folder): it stays for the next.
    Fixture f;
    Office office{f};
    office.build();
    QVERIFY(killedAt(f, QStringLiteral("purge"), Step::SetAside, Office::SetAside));
    const QStringList plans = office.plans();
    QCOMPARE(plans.size(), 1);
    const QString planFile = PurgePlan::Folder() + QLatin1Char('/') + plans[0];
    const QByteArray earlier = contentOf(planFile);
    bool replaced = false;
    PurgeSteps::setHandler([&](Step step, int done) {
        if (step == Step::Settled && done == 1)
            replaced = replaceFile(planFile, earlier);
    });
    const auto restore = qScopeGuard([] { PurgeSteps::setHandler({}); });
    QVERIFY(logIn());
    QVERIFY(replaced);
    QCOMPARE(f.takeTexts(), QStringList());
    QCOMPARE(office.plans(), plans);
    QCOMPARE(contentOf(planFile), earlier);
    QCOMPARE(office.setAside(), QStringList());
    QCOMPARE(office.ids(), office.AllIds);

    // Its files are all where they belong: the next login removes it.
    PurgeSteps::setHandler({});
    QVERIFY(logIn());
    QCOMPARE(f.takeTexts(), QStringList());
    office.expectWhole(false);
}

void TestInterruptedPurge::recordAddedMeanwhile_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("spelt otherwise") << "docs/./old-3.pdf";
    QTest::newRow("through a link to its folder") << "link/old-3.pdf";
    QTest::newRow("a link to it") << "docs/link-3.pdf";
}

void TestInterruptedPurge::recordAddedMeanwhile()
{
    // A record saved after the purge's commit, before its files were
    // decided, names an old file in its own way: that file goes back.
    QFETCH(QString, path);
    Fixture f;
    Office office{f};
    office.build();
    QVERIFY(QFile::link(office.docs, f.folder() + QStringLiteral("/link")));
    QVERIFY(QFile::link(office.oldFile(3), office.docs + QStringLiteral("link-3.pdf")));
    QVERIFY(killedAt(f, QStringLiteral("purge"), Step::Committed, 0));
    office.add(20, QDate(2011, 2, 1), f.folder() + QLatin1Char('/') + path);

    QVERIFY(logIn());
    QCOMPARE(f.takeTexts(), QStringList());
    QCOMPARE(office.ids(), QStringLiteral("12,13,20"));
    for (int i = 0; i < Office::OldFiles; ++i)
        QCOMPARE(contentOf(office.oldFile(i)), i == 3 ? QByteArray("old 3") : QByteArray("<missing>"));
    QCOMPARE(contentOf(office.hardLink()), QByteArray("<missing>"));
    for (const QString &kept : office.keptFiles())
        QCOMPARE(contentOf(kept), "kept " + QFileInfo(kept).fileName().toUtf8());
    QCOMPARE(office.setAside(), QStringList());
    QCOMPARE(office.plans(), QStringList());
}

void TestInterruptedPurge::saveLockHeld()
{
    // Another workstation is saving an index record: the login does not wait
    // past the command time-out; the plan stays for the next login.
    Fixture f;
    Office office{f};
    office.build();
    QVERIFY(killedAt(f, QStringLiteral("purge"), Step::Committed, 0));
    {
        DbConnection other;
        QString error;
        QVERIFY2(other.open(DbSettings::load(), &error) && other.beginSave(QStringLiteral("Tavelin"), &error),
                 qPrintable(error));
        // Short for the login only: the other workstation is not frozen.
        CommandTimeout::setMilliseconds(1000);
        const auto restore = qScopeGuard([] { CommandTimeout::setMilliseconds(0); });
        QVERIFY(logIn());
        const QList<RecordedMessage> shown = f.takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, lockWaitMessage());
        QCOMPARE(shown[0].icon, Msg::Icon::Exclamation);
        QCOMPARE(office.plans().size(), 1);
        QCOMPARE(office.setAside().size(), Office::SetAside);
        other.rollbackTrans();
    }
    QVERIFY(logIn());
    QCOMPARE(f.takeTexts(), QStringList());
    office.expectWhole(true);
}

void TestInterruptedPurge::longSettlingHoldsTheLock()
{
    // Settling works through its files inside its transaction for several
    // times as long as the server lets a session idle there, in pauses each
    // shorter than that: it keeps its session, no other workstation may
    // save meanwhile, and the login window tells how far it is.
    Fixture f;
    Office office{f};
    office.build();
    QVERIFY(killedAt(f, QStringLiteral("purge"), Step::Committed, 0));
    const auto restore = qScopeGuard([] {
        CommandTimeout::setMilliseconds(0);
        PurgeSteps::setHandler({});
    });
    // The other workstation gives up waiting for the lock soon.
    CommandTimeout::setMilliseconds(100);
    DbConnection other;
    QString otherError;
    QVERIFY2(other.open(DbSettings::load(), &otherError), qPrintable(otherError));
    otherError = QStringLiteral("not tried");
    // This one's session may idle 600 ms inside its transaction.
    CommandTimeout::setMilliseconds(2000);
    const int pause = CommandTimeout::idleLimitMilliseconds() * 6 / 10;
    QStringList shownProgress;
    PurgeSteps::setHandler([&](Step step, int done) {
        if (step != Step::Settled)
            return;
        const frmLogin *login = loginWindow();
        const QLabel *label = login ? control<QLabel>(login, "lblSettling") : nullptr;
        shownProgress << (label && label->isVisible() ? label->text() : QStringLiteral("<not shown>"));
        if (done == Office::SetAside - 1) {
            if (other.beginSave(QStringLiteral("Tavelin"), &otherError)) {
                otherError.clear();
                other.rollbackTrans();
            }
            return;
        }
        QThread::msleep(pause);
    });
    QVERIFY(logIn());
    QCOMPARE(f.takeTexts(), QStringList());
    QCOMPARE(otherError, lockWaitMessage());
    office.expectWhole(true);

    QCOMPARE(shownProgress.size(), Office::SetAside);
    const QRegularExpression progress(QStringLiteral("^Settling an earlier purge: [0-9] of 9 files$"));
    for (const QString &text : shownProgress)
        QVERIFY2(progress.match(text).hasMatch(), qPrintable(text));
    QVERIFY2(shownProgress.first() != shownProgress.last(), qPrintable(shownProgress.join(QLatin1Char('\n'))));
}

void TestInterruptedPurge::stoppedPurgeLosesTheLock()
{
    // A workstation frozen in the middle of a purge (the process stopped)
    // loses its transaction, and the save lock, once its session has idled
    // there for the server's limit; the plan it left is settled later.
    if (!testingPostgres())
        QSKIP("SQLite sets no limit to idling inside a transaction");
    Fixture f;
    Office office{f};
    office.build();
    const int childTimeout = 3000;
    QProcess child;
    QVERIFY(startChild(child, f, QStringLiteral("purge"), Step::SetAside, 3, Ending::Stop, childTimeout));
    const auto end = qScopeGuard([&child] {
        if (child.state() != QProcess::NotRunning) {
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        }
        CommandTimeout::setMilliseconds(0);
    });
    QVERIFY(QTest::qWaitFor(
        [&child] { return child.state() == QProcess::NotRunning || isStopped(child.processId()); }, 60000));
    QVERIFY2(isStopped(child.processId()), "the purge did not stop at its step");

    // Waits for the lock as long as the child's limit and a few seconds.
    CommandTimeout::setMilliseconds(childTimeout * 30 / 100 + 5000);
    {
        DbConnection other;
        QString error;
        QVERIFY2(other.open(DbSettings::load(), &error) && other.beginSave(QStringLiteral("Tavelin"), &error),
                 qPrintable(error));
        other.rollbackTrans();
    }
    CommandTimeout::setMilliseconds(0);

    QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
    QVERIFY(child.waitForFinished());
    QCOMPARE(office.setAside().size(), 3);
    QVERIFY(logIn());
    QCOMPARE(f.takeTexts(), QStringList());
    office.expectWhole(false);
}

void TestInterruptedPurge::planOfAnotherDatabase()
{
    Fixture f;
    Office office{f};
    office.build();
    // Another database's purge set a file aside here.
    const QString theirs = f.folder() + QStringLiteral("/theirs/letter.pdf");
    QVERIFY(writeFile(theirs + Aside, "theirs"));
    PurgePlan other;
    other.database = {QStringLiteral("sqlite:99"), QStringLiteral("sqlite\n1\n2"), QStringLiteral("/elsewhere/Other.db"),
                      QStringLiteral("/elsewhere/Other.db")};
    other.cutoff = Cutoff;
    const FileIdentity::Identity folder = FileIdentity::Of(QFileInfo(theirs).path());
    struct statfs fs;
    QCOMPARE(::statfs(QFile::encodeName(QFileInfo(theirs).path()).constData(), &fs), 0);
    other.folders.push_back({folder.inode, quint64(fs.f_type)});
    const FileIdentity::Identity id = FileIdentity::Of(theirs + Aside);
    PurgePlan::File file;
    file.path = theirs;
    file.inode = id.inode;
    file.size = id.size;
    file.modifiedNs = id.modifiedNs;
    file.indexIds = {1};
    other.files.push_back(file);
    QString error;
    QVERIFY2(other.Write(&error), qPrintable(error));
    const QStringList plans = office.plans();
    QCOMPARE(plans.size(), 1);

    for (int login = 0; login < 2; ++login) {
        QVERIFY(logIn());
        const QList<RecordedMessage> shown = f.takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, Msg::Icon::Exclamation);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("A purge of the database /elsewhere/Other.db did not finish")),
                 qPrintable(shown[0].text));
    }
    // This database's purge goes on; the other plan and its file stay.
    QCOMPARE(purge(), QStringLiteral("Processed %1 records.").arg(Office::OldRecords));
    QCOMPARE(f.takeTexts(), QStringList{Question});
    QCOMPARE(office.ids(), QStringLiteral("12,13"));
    QCOMPARE(office.plans(), plans);
    QCOMPARE(contentOf(theirs + Aside), QByteArray("theirs"));
}

void TestInterruptedPurge::databaseReachedOtherwise_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("same");
    // SQLite: the backup taken before the purge put in place of the file
    // (another file, at the same path), as a restore does.
    QTest::newRow("restored from its backup") << "backup" << true;
    // PostgreSQL: the server named by another spelling of its host.
    QTest::newRow("its host spelt otherwise") << "host" << true;
    // Another database at the same path or name: another identity.
    QTest::newRow("another database in its place") << "another" << false;
}

void TestInterruptedPurge::databaseReachedOtherwise()
{
    QFETCH(QString, change);
    QFETCH(bool, same);
    Fixture f;
    if (change == QLatin1String("backup") && f.isPostgres())
        QSKIP("a PostgreSQL database has no file to put a copy in place of");
    const QString host = DbSettings::load().host;
    if (change == QLatin1String("host")) {
        if (!f.isPostgres())
            QSKIP("a SQLite database is reached by its file");
        if (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost"))
            QSKIP("the test server is not reached through the loopback address");
    }
    Office office{f};
    office.build();
    const QString identity = giveIdentity();
    QVERIFY2(!identity.isEmpty(), "the database has no identity");
    const QString file = DbSettings::load().file;
    const QString backups = f.folder() + QStringLiteral("/backup");
    if (change == QLatin1String("backup")) {
        QVERIFY(QDir().mkpath(backups));
        QString error;
        QVERIFY2(DatabaseFile::Backup(file, backups, &error) == DatabaseFile::BackupResult::Taken, qPrintable(error));
    }
    QVERIFY(killedAt(f, QStringLiteral("purge"), Step::Committed, 0));
    QString error;
    const QString name = PurgePlan::DatabaseOf(DbSettings::load(), identity, &error).name;
    QVERIFY2(!name.isEmpty(), qPrintable(error));

    if (change == QLatin1String("backup")) {
        f.closeDatabase();
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
        const QString copy = backups + QLatin1Char('/') + QLatin1String(DatabaseFile::BackupName);
        QCOMPARE(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()), 0);
        f.openDatabase();
    } else if (change == QLatin1String("host")) {
        AppSettings::setValue(QStringLiteral("Database/Host"), host == QLatin1String("localhost")
                                                                   ? QStringLiteral("127.0.0.1")
                                                                   : QStringLiteral("localhost"));
    } else {
        const QString another = giveIdentity(true);
        QVERIFY(!another.isEmpty() && another != identity);
    }

    QVERIFY(logIn());
    if (same) {
        QCOMPARE(f.takeTexts(), QStringList());
        // The backup holds the old records: their files go back.
        office.expectWhole(change != QLatin1String("backup"));
        return;
    }
    // Named, but never as the database just opened.
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Msg::Icon::Exclamation);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("A purge of another database that was at %1 ").arg(name)),
             qPrintable(shown[0].text));
    QVERIFY2(!shown[0].text.contains(QStringLiteral("the database ") + name), qPrintable(shown[0].text));
    QCOMPARE(office.plans().size(), 1);
    QCOMPARE(office.setAside().size(), Office::SetAside);
    QCOMPARE(office.ids(), QStringLiteral("12,13"));
}

// ---- the child process

// Purges, or logs in, as the parent's fixture set up, and ends itself
// (SIGKILL, as a power cut or a user would) when the step is reached.
int purgeChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = qEnvironmentVariable("TAVELIN_PURGE_CHILD").split(QLatin1Char('\n'));
    const QString folder = args.value(0);
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder + QStringLiteral("/settings"));
    Env::setProgramFolder(folder);
    Env::setDataFolder(folder);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Msg::setHandler([](const QString &text, Msg::Icon, Msg::Buttons buttons) {
        if (buttons == Msg::Buttons::YesNo)
            return Msg::Answer::Yes;
        qWarning("child: %s", qPrintable(text));
        return Msg::Answer::Ok;
    });
    const Step step = Step(args.value(2).toInt());
    const int done = args.value(3).toInt();
    const int ending = args.value(4) == QLatin1String("stop") ? SIGSTOP : SIGKILL;
    CommandTimeout::setMilliseconds(args.value(5).toInt());
    PurgeSteps::setHandler([step, done, ending](Step reached, int count) {
        if (reached == step && count >= done)
            ::raise(ending);
    });
    if (args.value(1) == QLatin1String("purge")) {
        purge();
    } else {
        frmLogin w;
        w.show();
        control<QLineEdit>(&w, "txtUserName")->setText(QStringLiteral("Admin"));
        control<QLineEdit>(&w, "txtPassword")->setText(QStringLiteral("secret"));
        press(&w, "cmdLogin");
    }
    return 3; // the step was never reached
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("TAVELIN_PURGE_CHILD"))
        return purgeChild(argc, argv);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TestInterruptedPurge test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interruptedPurge.moc"

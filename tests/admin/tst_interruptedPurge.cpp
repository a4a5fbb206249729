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
#include "data/DbSettings.h"
#include "data/Rights.h"
#include "platform/Environment.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QCheckBox>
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
#include <unistd.h>

namespace {

using Step = PurgeSteps::Step;

const QDate Cutoff(2010, 4, 25);
const QString Question =
    QStringLiteral("Confirm once again whether to proceed or not.\nAll records before 25/Apr/2010 will be deleted.");
const QString Aside = QStringLiteral(".tavelin-purged");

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

// Runs this test program as a child that purges (or logs in) and ends
// itself at the given step; true when it ended there.
bool killedAt(const Fixture &f, const QString &mode, Step step, int done)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVELIN_PURGE_CHILD"),
               QStringList{f.folder(), mode, QString::number(int(step)), QString::number(done)}.join(QLatin1Char('\n')));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted() || !child.waitForFinished(120000))
        return false;
    return child.exitStatus() == QProcess::CrashExit;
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
    void unreadablePlan_data();
    void unreadablePlan();
    void saveLockHeld();
    void settlingHoldsTheLock();
    void planOfAnotherDatabase();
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
    if (obstacle == QLatin1String("file"))
        QVERIFY(writeFile(office.oldFile(3), "placed meanwhile"));
    else
        QVERIFY(QDir().rename(docs, away));

    QVERIFY(logIn());
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    const QStringList lines = shown[0].text.split(QLatin1Char('\n'));
    if (obstacle == QLatin1String("file")) {
        QCOMPARE(lines.mid(1), QStringList{office.oldFile(3) + QStringLiteral(": File exists")});
    } else {
        QCOMPARE(lines.size(), 1 + Office::SetAside);
        QVERIFY2(lines.contains(office.oldFile(3) + QStringLiteral(": No such file or directory")),
                 qPrintable(shown[0].text));
    }
    QCOMPARE(office.plans().size(), 1);
    QCOMPARE(office.ids(), office.AllIds);

    // No purge begins while the plan stays.
    purge();
    const QList<RecordedMessage> atPurge = f.takeMessages();
    QCOMPARE(atPurge.size(), 2);
    QCOMPARE(atPurge[0].text, Question);
    QCOMPARE(atPurge[1].text, shown[0].text);
    QCOMPARE(office.plans().size(), 1);
    QCOMPARE(office.ids(), office.AllIds);

    // Once the path is free (the share back), the next login settles it.
    if (obstacle == QLatin1String("file"))
        QVERIFY(QFile::remove(office.oldFile(3)));
    else
        QVERIFY(QDir().rename(away, docs));
    QVERIFY(logIn());
    QCOMPARE(f.takeTexts(), QStringList());
    office.expectWhole(false);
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
        bytes[QByteArray("Tavelin purge plan\n").size() + 3] = 2; // the version, stored big-endian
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

void TestInterruptedPurge::settlingHoldsTheLock()
{
    // Settling idles inside its transaction while it works through files,
    // longer than the server lets a session idle there; no other
    // workstation may save meanwhile.
    Fixture f;
    Office office{f};
    office.build();
    QVERIFY(killedAt(f, QStringLiteral("purge"), Step::Committed, 0));
    CommandTimeout::setMilliseconds(1000);
    const auto restore = qScopeGuard([] {
        CommandTimeout::setMilliseconds(0);
        PurgeSteps::setHandler({});
    });
    QString otherError = QStringLiteral("not tried");
    PurgeSteps::setHandler([&otherError](Step step, int done) {
        if (step != Step::Settled || done != Office::SetAside - 1)
            return;
        QThread::msleep(500);
        DbConnection other;
        if (other.open(DbSettings::load(), &otherError) && other.beginSave(QStringLiteral("Tavelin"), &otherError))
            otherError.clear();
    });
    QVERIFY(logIn());
    QCOMPARE(otherError, lockWaitMessage());
    QCOMPARE(f.takeTexts(), QStringList());
    office.expectWhole(true);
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
    other.database = {QStringLiteral("sqlite\n1\n2"), QStringLiteral("/elsewhere/Other.db")};
    other.cutoff = Cutoff;
    const FileIdentity::Identity id = FileIdentity::Of(theirs + Aside);
    other.files.push_back({theirs, id.device, id.inode, {1}});
    QString error;
    QVERIFY2(other.Write(&error), qPrintable(error));
    const QStringList plans = office.plans();
    QCOMPARE(plans.size(), 1);

    for (int login = 0; login < 2; ++login) {
        QVERIFY(logIn());
        const QList<RecordedMessage> shown = f.takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, Msg::Icon::Exclamation);
        QVERIFY2(shown[0].text.contains(QStringLiteral("/elsewhere/Other.db")), qPrintable(shown[0].text));
    }
    // This database's purge goes on; the other plan and its file stay.
    QCOMPARE(purge(), QStringLiteral("Processed %1 records.").arg(Office::OldRecords));
    QCOMPARE(f.takeTexts(), QStringList{Question});
    QCOMPARE(office.ids(), QStringLiteral("12,13"));
    QCOMPARE(office.plans(), plans);
    QCOMPARE(contentOf(theirs + Aside), QByteArray("theirs"));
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
    PurgeSteps::setHandler([step, done](Step reached, int count) {
        if (reached == step && count >= done)
            ::raise(SIGKILL);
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

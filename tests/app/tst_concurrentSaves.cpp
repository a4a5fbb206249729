// Two workstations save into one database at the same moment: two processes,
// each pressing Save in its own editor window many times. Different names all
// save; of equal names one saves and the other gets the window's duplicate
// message; no save fails with the database's own text.
//
// TAVELIN_SAVES sets the saves per process (default 100).
#include "common/Fixture.h"

#include "admin/frmLoginDetails.h"
#include "contacts/frmPersonal.h"
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/GenMod.h"
#include "data/Rights.h"
#include "index/frmIndexDocument.h"
#include "lists/frmDocType.h"
#include "platform/ClickComboBox.h"
#include "platform/Environment.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

int savesPerProcess()
{
    const int n = qEnvironmentVariableIntValue("TAVELIN_SAVES");
    return n > 0 ? n : 100;
}

void pick(QWidget &w, const char *box, const QString &text)
{
    auto *combo = control<ClickComboBox>(&w, QString::fromLatin1(box));
    combo->setListIndex(combo->findText(text));
}

// The child: one workstation. Builds its window, says READY, waits for "go"
// on standard input, saves, and prints each message text with its count.
int runWorkstation(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString dir = qEnvironmentVariable("TAVELIN_WORKSTATION_DIR");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir + QStringLiteral("/settings"));
    Env::setProgramFolder(dir);
    Env::setDataFolder(dir);
    gUserID = 1;
    gUserRights = QStringLiteral("Modify");
    QMap<QString, int> messages;
    Msg::setHandler([&](const QString &text, Msg::Icon, Msg::Buttons) {
        ++messages[text];
        return Msg::Answer::Ok;
    });
    const QString kind = qEnvironmentVariable("TAVELIN_WORKSTATION_KIND");
    const QString prefix = qEnvironmentVariable("TAVELIN_WORKSTATION_PREFIX");
    const int n = savesPerProcess();

    std::unique_ptr<QWidget> window;
    if (kind == QLatin1String("type"))
        window = std::make_unique<frmDocType>();
    else
        window = std::make_unique<frmIndexDocument>();
    std::printf("READY\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);

    for (int i = 0; i < n; ++i) {
        const QString name = prefix + QString::number(i);
        if (kind == QLatin1String("type")) {
            control<QLineEdit>(window.get(), QStringLiteral("txtDocType"))->setText(name);
        } else {
            pick(*window, "cboDocType", QStringLiteral("Letter"));
            pick(*window, "cboDocCategory", QStringLiteral("Finance"));
            pick(*window, "cboDocSubCategory", QStringLiteral("Tax"));
            pick(*window, "cboDocChildCategory", QStringLiteral("Returns"));
            pick(*window, "cboFile", QStringLiteral("F-1"));
            control<QLineEdit>(window.get(), QStringLiteral("txtFilePath"))->setText(QStringLiteral("/docs/") + name);
            control<QLineEdit>(window.get(), QStringLiteral("txtTitle1"))->setText(name);
        }
        press(window.get(), 2);
    }
    for (auto it = messages.cbegin(); it != messages.cend(); ++it)
        std::printf("%d\t%s\n", it.value(), it.key().toUtf8().replace('\n', "|").constData());
    return 0;
}

} // namespace

class TestConcurrentSaves : public QObject
{
    Q_OBJECT
private slots:
    void twoWorkstations_data();
    void twoWorkstations();
    void uniqueKeyRefusalShowsDuplicateMessage();
    void sessionTimeouts();
    void lockWaitGivesUp_data();
    void lockWaitGivesUp();
    void frozenWorkstationIsEnded();
};

namespace {
const QString kLockWait = QStringLiteral("Another user is saving at the moment. Please try again.");

// A document-type window that stops in the middle of its save, inside the
// transaction, as a workstation that freezes there.
class FrozenDocType : public frmDocType
{
public:
    int freezeMs = 0;

protected:
    bool CheckDuplicate(bool *duplicate, QString *error) override
    {
        QThread::msleep(static_cast<unsigned long>(freezeMs));
        return frmDocType::CheckDuplicate(duplicate, error);
    }
};
} // namespace

void TestConcurrentSaves::twoWorkstations_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("prefixA");
    QTest::addColumn<QString>("prefixB");
    QTest::newRow("document types, different names") << "type" << "Alpha " << "Beta ";
    QTest::newRow("document types, equal names") << "type" << "Same " << "Same ";
    QTest::newRow("index records") << "index" << "A" << "B";
}

void TestConcurrentSaves::twoWorkstations()
{
    QFETCH(QString, kind);
    QFETCH(QString, prefixA);
    QFETCH(QString, prefixB);
    Fixture f;
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 1)"));
    QVERIFY(f.exec("INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (1, 'Finance', 1)"));
    QVERIFY(f.exec("INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (1, 1, 'Tax', 1)"));
    QVERIFY(f.exec("INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) "
                   "VALUES (1, 1, 1, 'Returns', 1)"));
    QVERIFY(f.exec("INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (1, 'F-1', '', 1)"));

    const int n = savesPerProcess();
    QProcess a, b;
    for (auto [p, prefix] : {std::pair{&a, prefixA}, std::pair{&b, prefixB}}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVELIN_WORKSTATION_DIR", f.folder());
        env.insert("TAVELIN_WORKSTATION_KIND", kind);
        env.insert("TAVELIN_WORKSTATION_PREFIX", prefix);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {});
    }
    for (QProcess *p : {&a, &b}) {
        while (!p->canReadLine())
            QVERIFY2(p->waitForReadyRead(30000), qPrintable(p->readAllStandardError()));
        QCOMPARE(p->readLine().trimmed(), QByteArray("READY"));
    }
    // Both start at once: the word reaches each before either is waited for.
    for (QProcess *p : {&a, &b}) {
        p->write("go\n");
        QVERIFY(p->waitForBytesWritten(10000));
    }
    QMap<QString, int> messages;
    for (QProcess *p : {&a, &b}) {
        QVERIFY(p->waitForFinished(600000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        for (const QString &line : QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            messages[line.section('\t', 1)] += line.section('\t', 0, 0).toInt();
    }

    const bool equalNames = prefixA == prefixB;
    const int saved = messages.take("Saved Successfully.");
    const int duplicates = messages.take("Duplicate Document Type not allowed.");
    // The document types besides the one the index records use.
    const int rows = kind == "type" ? f.scalar("SELECT count(*) - 1 FROM DocumentType").toInt()
                                    : f.scalar("SELECT count(*) FROM Tavelin").toInt();
    qInfo("%s, %s: %d saves, %d saved, %d duplicate messages, %d other messages, %d rows",
          f.isPostgres() ? "PostgreSQL" : "SQLite", QTest::currentDataTag(), 2 * n, saved, duplicates,
          int(messages.size()), rows);
    QCOMPARE(messages, (QMap<QString, int>{})); // no failure, no database text
    QCOMPARE(saved, equalNames ? n : 2 * n);
    QCOMPARE(duplicates, equalNames ? n : 0);
    QCOMPARE(rows, saved);
    if (kind == "index")
        QCOMPARE(f.scalar("SELECT max(IndexID) FROM Tavelin").toInt(), 2 * n);
}

// A unique key that refuses the row after the window's own check passed (a
// save that slipped past the check) gives the window's duplicate message,
// not the database's text.
void TestConcurrentSaves::uniqueKeyRefusalShowsDuplicateMessage()
{
    Fixture f;
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 3)"));
    QVERIFY(f.exec("CREATE UNIQUE INDEX ux_test_UpdatedBy ON DocumentType (UpdatedBy)"));
    Fixture::setUser(3, "Modify");
    frmDocType w;
    control<QLineEdit>(&w, "txtDocType")->setText("Invoice");
    press(&w, 2);
    const auto shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QString("Duplicate Document Type not allowed."));
    QCOMPARE(shown[0].icon, Msg::Icon::Exclamation);
    QCOMPARE(control<QLineEdit>(&w, "txtDocType")->text(), QString("Invoice"));
    QCOMPARE(f.scalar("SELECT count(*) FROM DocumentType").toInt(), 1);
}

// Every connection gets the command time-out; on PostgreSQL also the lock
// wait a little under it and the end of a session idle in a transaction.
void TestConcurrentSaves::sessionTimeouts()
{
    Fixture f;
    QVERIFY(OpenConnection());
    if (f.isPostgres()) {
        RecordSet rs;
        QString error;
        QVERIFY2(rs.open(gConnection,
                         "SELECT current_setting('statement_timeout'), current_setting('lock_timeout'), "
                         "current_setting('idle_in_transaction_session_timeout')",
                         {}, &error),
                 qPrintable(error));
        QVERIFY(rs.next());
        QCOMPARE((QStringList{rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString()}),
                 (QStringList{"100s", "95s", "30s"}));
    } else {
        QCOMPARE(GetFieldValue("*", "pragma_busy_timeout"), QString("100000"));
    }
    CloseConnection();
}

void TestConcurrentSaves::lockWaitGivesUp_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("saveButton");
    QTest::addColumn<QString>("saved");
    QTest::newRow("document types") << "type" << "DocumentType" << "cmd_2" << "Saved Successfully.";
    QTest::newRow("users") << "users" << "Logins" << "cmd_2" << "Saved Successfully.";
    QTest::newRow("personal details") << "personal" << "Personal" << "cmd_1" << "Saved successfully.";
}

// Another workstation holds the table's lock longer than a save waits: the
// save says so in plain words, keeps the input, and succeeds once the lock
// is free.
void TestConcurrentSaves::lockWaitGivesUp()
{
    QFETCH(QString, window);
    QFETCH(QString, table);
    QFETCH(QString, saveButton);
    QFETCH(QString, saved);
    Fixture f;
    CommandTimeout::setMilliseconds(1000);
    const auto restore = qScopeGuard([] { CommandTimeout::setMilliseconds(0); });
    DbConnection other;
    QString error;
    QVERIFY2(other.open(DbSettings::load(), &error), qPrintable(error));
    // Busy in its save, not idle: the server does not end its session.
    if (f.isPostgres())
        QVERIFY2(other.execute("SET idle_in_transaction_session_timeout = 0", {}, &error), qPrintable(error));
    QVERIFY2(other.beginSave(table, &error), qPrintable(error));

    Fixture::setUser(1, "Modify");
    std::unique_ptr<QWidget> w;
    QLineEdit *name = nullptr;
    if (window == "type") {
        w = std::make_unique<frmDocType>();
        name = control<QLineEdit>(w.get(), "txtDocType");
    } else if (window == "users") {
        w = std::make_unique<frmLoginDetails>();
        name = control<QLineEdit>(w.get(), "txtUserName");
        control<QLineEdit>(w.get(), "txtPassword")->setText("pw");
    } else {
        w = std::make_unique<frmPersonal>();
        name = control<QLineEdit>(w.get(), "txtName");
    }
    name->setText("Invoice");
    press(w.get(), saveButton);
    const auto shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, kLockWait);
    QCOMPARE(shown[0].icon, Msg::Icon::Exclamation);
    QCOMPARE(name->text(), QString("Invoice"));
    QCOMPARE(f.scalar("SELECT count(*) FROM " + table).toInt(), 0);
    QVERIFY(!gConnection);

    QVERIFY2(other.commitTrans(&error), qPrintable(error));
    press(w.get(), saveButton);
    QCOMPARE(f.takeTexts(), QStringList{saved});
    QCOMPARE(f.scalar("SELECT count(*) FROM " + table).toInt(), 1);
}

// A workstation that freezes inside its save: the server ends its session,
// which frees the lock, so another workstation's save goes through while it
// waits; the frozen one, once it wakes, finds its connection gone.
void TestConcurrentSaves::frozenWorkstationIsEnded()
{
    Fixture f;
    if (!f.isPostgres())
        QSKIP("a server ends sessions; SQLite has none");
    CommandTimeout::setMilliseconds(3000); // idle sessions end after 0.9 s, lock waits give up after 2.85 s
    const auto restore = qScopeGuard([] { CommandTimeout::setMilliseconds(0); });
    const DbSettings settings = DbSettings::load();

    bool otherSaved = false;
    QString otherError;
    std::thread other([&] {
        DbConnection db;
        if (!db.open(settings, &otherError))
            return;
        // The frozen window holds the lock by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        otherSaved = db.beginSave("DocumentType", &otherError)
            && db.execute("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Other', 2)", {},
                          &otherError)
            && db.commitTrans(&otherError);
    });
    Fixture::setUser(1, "Modify");
    FrozenDocType w;
    w.freezeMs = 2000;
    auto *name = control<QLineEdit>(&w, "txtDocType");
    name->setText("Frozen");
    press(&w, 2);
    other.join();

    QVERIFY2(otherSaved, qPrintable(otherError));
    const auto shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QString("The connection is not open."));
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    QCOMPARE(name->text(), QString("Frozen"));
    QCOMPARE(f.rows("SELECT TypeID, DocType FROM DocumentType"), (QList<QVariantList>{{1, "Other"}}));
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("TAVELIN_WORKSTATION_DIR"))
        return runWorkstation(argc, argv);
    QApplication app(argc, argv);
    TestConcurrentSaves test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrentSaves.moc"

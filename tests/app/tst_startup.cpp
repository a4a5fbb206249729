// The program's own start-up, run as a separate process: a login whose
// connection fails shows its message, and leaving the program then ends it
// cleanly (status 0, no crash at exit).
#include "app/Main.h"
#include "common/Fixture.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {
// In the child: every message goes to standard output, then the login
// window is filled in, Login pressed, and Cancel pressed.
void scriptLogin()
{
    // Only the child started by failedLoginThenCleanExit has this variable set, so in the test
    // process itself nothing is scripted.
    if (!qEnvironmentVariableIsSet("TAVELIN_SCRIPTED_LOGIN"))
        return;
    // Each message is printed as one line, its line breaks turned into "|", so the parent can
    // compare the whole output with a single expected text. Every message is answered Ok.
    Msg::setHandler([](const QString &text, Msg::Icon, Msg::Buttons) {
        std::printf("MESSAGE %s\n", text.toUtf8().replace('\n', "|").constData());
        std::fflush(stdout);
        return Msg::Answer::Ok;
    });
    // A zero-delay timer runs once the event loop starts, after start-up has had the chance to
    // show its login window.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *user = w->findChild<QLineEdit *>(QStringLiteral("txtUserName"));
            auto *password = w->findChild<QLineEdit *>(QStringLiteral("txtPassword"));
            auto *login = w->findChild<QPushButton *>(QStringLiteral("cmdLogin"));
            auto *cancel = w->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
            // Only a top-level window that holds all four named controls is taken as the login
            // window.
            if (!user || !password || !login || !cancel)
                continue;
            user->setText(QStringLiteral("Admin"));
            password->setText(QStringLiteral("secret"));
            // Login is pressed first, so the failure message is printed; Cancel then leaves the
            // program.
            login->click();
            cancel->click();
            return;
        }
        // With no login window the child ends with code 3, which fails the parent's exit-code
        // check.
        std::printf("NO LOGIN WINDOW\n");
        QCoreApplication::exit(3);
    });
}
} // namespace
// Registered to run as soon as the application object exists, in the test process too, which is
// why scriptLogin checks the variable first.
Q_COREAPP_STARTUP_FUNCTION(scriptLogin)

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void failedLoginThenCleanExit_data();
    void failedLoginThenCleanExit();
};

void TestStartup::failedLoginThenCleanExit_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("file"); // "zero": a zero-byte file; else a file that does not exist
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // The expected text uses "|" for the line break, as the child prints it.
    const QString notFound = "Database not found !|Please check your Database settings.";
    QTest::newRow("missing SQLite file") << "QSQLITE" << "missing" << 0 << "" << notFound;
    QTest::newRow("zero-byte file") << "QSQLITE" << "zero" << 0 << "" << notFound;
    // Port 1 on the test host, where the test expects no server, so the connection fails the same
    // way a missing file does.
    QTest::newRow("server unreachable") << "QPSQL" << "" << 1 << "" << notFound;
    // The wrong-password row needs a real server, so it is added only when the tests run against
    // PostgreSQL.
    if (testingPostgres())
        QTest::newRow("wrong password") << "QPSQL" << "" << qEnvironmentVariableIntValue("TAVELIN_TEST_PG_PORT")
                                        << "wrong password" << "Incorrect User Name or Password.";
}

void TestStartup::failedLoginThenCleanExit()
{
    QFETCH(QString, driver);
    QFETCH(QString, file);
    QFETCH(int, port);
    QFETCH(QString, password);
    QFETCH(QString, message);

    QTemporaryDir home, runtime;
    // "zero" puts the file directly in home. Any other value names a file inside a folder
    // "missing" that does not exist.
    const QString dbFile = home.filePath(file == "zero" ? "Tavelin.db" : "missing/Tavelin.db");
    if (file == "zero") {
        QFile f(dbFile);
        // Opening for writing creates the file with zero bytes, and it closes at the end of the
        // block.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    {
        // The child gets XDG_CONFIG_HOME set to home, so this is the settings file it reads. The
        // inner scope destroys the QSettings object, which writes the file before the child
        // starts.
        QSettings s(home.filePath("Tavelin/Tavelin.conf"), QSettings::IniFormat);
        s.setValue("Database/Driver", driver);
        s.setValue("Database/File", dbFile);
        s.setValue("Database/Host", qEnvironmentVariable("TAVELIN_TEST_PG_HOST", "127.0.0.1"));
        s.setValue("Database/Port", port);
        s.setValue("Database/Name", "tavelin");
        s.setValue("Database/User", qEnvironmentVariable("TAVELIN_TEST_PG_USER", "tavelin"));
        s.setValue("Database/Password", password);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVELIN_SCRIPTED_LOGIN", "1");
    env.insert("XDG_CONFIG_HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path());
    // A fresh runtime folder per row keeps the child's single-instance lock from meeting one left
    // by another row.
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    // The child is this same test binary; main sees TAVELIN_SCRIPTED_LOGIN and runs the program
    // instead of the tests.
    p.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // Exactly one message line and nothing else may appear on standard output.
    QCOMPARE(out.trimmed(), "MESSAGE " + message);
    // A failed login must not touch the database file: the zero-byte file keeps its size and a
    // missing SQLite file is not created.
    if (file == "zero")
        QCOMPARE(QFileInfo(dbFile).size(), 0); // left as it was
    else if (driver == "QSQLITE")
        QVERIFY(!QFile::exists(dbFile));
}

int main(int argc, char *argv[])
{
    // In the scripted child the program's own start-up runs, and QTest never does.
    if (qEnvironmentVariableIsSet("TAVELIN_SCRIPTED_LOGIN"))
        return Main(argc, argv);
    QApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"

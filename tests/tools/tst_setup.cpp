// The setup tool makes a new database with its first user and its identity,
// gives a database made before identities its identity and nothing else,
// refuses one that already has tables and an identity, stores the connection
// settings it used when asked, and names the desktop's opener for the viewers
// not set yet.
#include "common/Fixture.h"

#include "data/Connection.h"
#include "data/DatabaseIdentity.h"
#include "data/DbSettings.h"
#include "data/Passwords.h"
#include "data/Rights.h"

#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Each test runs the setup tool as a child process with its own XDG_CONFIG_HOME and XDG_DATA_HOME
// under m_dir, then checks the files, modes, settings and database rows it left. Config folders
// are per test, but the data home is shared by all of them. Qt Test runs the slots in the order
// declared, so printFile's check that the data home is absent relies on the tests before it never
// creating one, and createsDefaultDatabase removes the one it makes.
class TestSetup : public QObject
{
    Q_OBJECT
private slots:
    // The umask set here is inherited by every child the tests start, so the modes checked later
    // come from the tool's own choices.
    void initTestCase();
    void createsThenRefuses();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void storesSettings_data();
    void storesSettings();
    void printFile_data();
    void printFile();
    void createsDefaultDatabase();
    void viewers_data();
    void viewers();
    void onTerminal_data();
    void onTerminal();
    void postgres_data();
    void postgres();
    void olderDatabase_data();
    void olderDatabase();

private:
    // The short form: SQLite on the given file, with the shared default config folder and the PATH
    // folder without programs.
    int runSetup(const QString &file, const QByteArray &input, QString *err = nullptr);
    // err gets standard output and error together. The tool finds the
    // programs in the folder path (PATH), by default one with none.
    int runSetup(const QStringList &args, const QByteArray &input, QString *err, const QString &config = {},
                 const QString &path = {});
    // Gives each caller a config folder of its own, so one test's settings file never shows up in
    // another's.
    QString configFolder(const QString &name) const { return m_dir.filePath("config-" + name); }
    // The children's XDG_DATA_HOME: their data folder is "Tavelin" in it.
    QString dataHome() const { return m_dir.filePath("data-home"); }
    // Every path the tests use lies under this folder, which is removed together with the test
    // object.
    QTemporaryDir m_dir;
};

namespace {
// Keeps only the permission bits: a file of mode 0100600 gives 0600. A path that cannot be stat'ed
// gives -1, so a comparison with 0700 or 0600 fails instead of passing.
int modeOf(const QString &path)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// Only the driver and the file are set; every other field keeps DbSettings' defaults.
DbSettings sqliteSettings(const QString &file)
{
    DbSettings s;
    s.driver = "QSQLITE";
    s.file = file;
    return s;
}

// The database's identity as the program reads it; "failed: ..." when it
// cannot be read.
QString identityOf(const DbSettings &s)
{
    // A database that opens but has no identity gives an empty string, which is what olderDatabase
    // expects from an older database.
    DbConnection db;
    QString identity, error;
    if (!db.open(s, &error) || !DatabaseIdentity::Read(db, &identity, &error))
        return "failed: " + error;
    return identity;
}

// The names of the database's tables, in lower case and in order.
QStringList tableNames(DbConnection &db)
{
    // The deleter does nothing, so the ref never destroys db, which stays owned by the caller.
    ConnectionRef ref(&db, [](DbConnection *) {});
    RecordSet rs;
    QString error;
    // lower() makes SQLite's names, kept as written, comparable with PostgreSQL's, which are
    // folded. ORDER BY makes two lists comparable with QCOMPARE. SQLite's own tables, such as
    // sqlite_sequence, are left out.
    const QString sql = db.isPostgres()
        ? "SELECT lower(tablename) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() ORDER BY 1"
        : "SELECT lower(name) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY 1";
    QStringList names;
    // A failure gives a one-element list, so a later QCOMPARE prints the error instead of an empty
    // list.
    if (!rs.open(ref, sql, {}, &error))
        return {"failed: " + error};
    while (rs.next())
        names << rs.value(0).toString();
    return names;
}

QString settingsFile(const QString &config)
{
    // The settings file that the tool and DbSettings are expected to use under a given
    // XDG_CONFIG_HOME.
    return config + "/Tavelin/Tavelin.conf";
}

// A settings file with the text given.
void writeSettingsFile(const QString &config, const QByteArray &text)
{
    // QFile does not create folders, so the folder is made first. A failing QVERIFY returns from
    // this helper only; the failure is recorded, but the calling test goes on.
    QDir().mkpath(config + "/Tavelin");
    QFile f(settingsFile(config));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A settings file as a user might have left it: readable by everyone.
void writeOpenSettingsFile(const QString &config)
{
    // Mode 0644 and an unrelated key, so tests can check that storing narrows the mode to 0600 and
    // keeps the key.
    writeSettingsFile(config, "[Settings]\nImage=/usr/bin/viewer\n");
    QVERIFY(QFile::setPermissions(settingsFile(config), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

// status stays -1 when the fork fails or the child does not exit normally.
struct TerminalRun
{
    int status = -1;
    QByteArray transcript; // everything the terminal showed
};

// Runs the setup tool on a pseudo terminal. steps alternates a prompt to wait
// for and the line to type after it.
TerminalRun runOnTerminal(const QStringList &args, const QString &config, const QString &dataHome,
                          const QStringList &steps)
{
    // Everything the child needs is made before the fork.
    std::vector<QByteArray> argBytes{QByteArray(TAVELIN_SETUP_BIN)};
    for (const QString &a : args)
        argBytes.push_back(a.toLocal8Bit());
    // execve needs an array of C strings ending in a null pointer. The pointers are taken only
    // once argBytes is complete and must stay valid until the exec.
    std::vector<char *> argv;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Unlike runSetup, PATH is inherited unchanged; only the two XDG folders are replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_DATA_HOME", dataHome);
    std::vector<QByteArray> envBytes;
    for (const QString &e : env.toStringList())
        envBytes.push_back(e.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    TerminalRun run;
    int master = -1;
    // The child gets the pseudo terminal as its standard input, output and error and as its
    // controlling terminal, so the tool sees a real terminal; the parent talks to it through
    // master.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    // The fork failed: the run is returned with status -1 and an empty transcript.
    if (pid < 0)
        return run;
    if (pid == 0) {
        // Reached only when execve fails; the status 127 then shows up in run.status.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Waits up to 30 seconds for output and appends one chunk to the transcript. It returns false
    // on silence, on a read error, or when the child has closed the terminal.
    auto readSome = [&] {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            return false;
        run.transcript.append(buf, n);
        return true;
    };
    // Each prompt is searched for only after the end of the previous match, so text shown earlier
    // cannot satisfy a later step.
    qsizetype seen = 0;
    // The steps are taken in pairs; an odd last element is ignored.
    for (int i = 0; i + 1 < steps.size(); i += 2) {
        const QByteArray prompt = steps[i].toUtf8();
        qsizetype at = -1;
        // Reads until the prompt appears or readSome gives up.
        while ((at = run.transcript.indexOf(prompt, seen)) < 0 && readSome()) {
        }
        // The prompt never came: nothing more is typed, and the rest of the output is still read
        // below.
        if (at < 0)
            break;
        seen = at + prompt.size();
        // The newline stands for pressing Enter after the typed text.
        const QByteArray line = steps[i + 1].toUtf8() + "\n";
        if (write(master, line.constData(), size_t(line.size())) != line.size())
            break;
    }
    // Drains what is left, so the transcript holds the tool's last words before the terminal is
    // closed.
    while (readSome()) {
    }
    close(master);
    int status = 0;
    // The exit status is taken only on a normal exit; a child killed by a signal leaves status at
    // -1.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}
} // namespace

void TestSetup::initTestCase()
{
    // The usual umask, which lets everyone read new files: the tool must not
    // rely on a stricter one.
    umask(022);
}

int TestSetup::runSetup(const QString &file, const QByteArray &input, QString *err)
{
    // The tool is given the driver and the file on its command line.
    return runSetup({"--driver", "QSQLITE", "--file", file}, input, err);
}

int TestSetup::runSetup(const QStringList &args, const QByteArray &input, QString *err, const QString &config,
                        const QString &path)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a config argument, all such calls share m_dir/config.
    env.insert("XDG_CONFIG_HOME", config.isEmpty() ? m_dir.filePath("config") : config);
    env.insert("XDG_DATA_HOME", dataHome());
    // By default PATH names a folder that is never created, so the tool finds no programs,
    // xdg-open included.
    env.insert("PATH", path.isEmpty() ? m_dir.filePath("no-programs") : path);
    p.setProcessEnvironment(env);
    // Standard output and error are merged, so err gets both in the order they were written.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(TAVELIN_SETUP_BIN, args);
    // All input is written at once and then closed, so a question beyond the lines given reads end
    // of input, as the "no input" row needs.
    p.write(input);
    p.closeWriteChannel();
    // A run that does not finish within 30 seconds gives -1.
    if (!p.waitForFinished(30000))
        return -1;
    if (err)
        *err = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

// The name and the password are typed with spaces around them. The stored name equals ScrambleText
// of the name without them, and the password verifies without them, so both are trimmed before
// use.
void TestSetup::createsThenRefuses()
{
    // Neither "new" nor "new/Database" exists yet; the tool must make both.
    const QString file = m_dir.filePath("new/Database/Tavelin.db");
    QString err;
    QCOMPARE(runSetup(file, " Chief O'Neil \n s3cret \n", &err), 0);
    // The folders and the file are their owner's only.
    QCOMPARE(modeOf(m_dir.filePath("new/Database")), 0700);
    QCOMPARE(modeOf(m_dir.filePath("new/Database/Backup")), 0700);
    QCOMPARE(modeOf(file), 0600);
    {
        // A connection of its own, named "check". It is removed only after the block has destroyed
        // db and q, as Qt requires.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // View and Save are quoted so that they are read as column names.
        QVERIFY(q.exec("SELECT UserID, UserName, Password, \"View\", \"Save\", Modify, UpdatedBy FROM Logins"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), ScrambleText("Chief O'Neil"));
        QVERIFY(Passwords::verify("s3cret", q.value(2).toString()));
        QCOMPARE(q.value(3).toInt(), 0);
        QCOMPARE(q.value(4).toInt(), 0);
        QCOMPARE(q.value(5).toInt(), 1);
        QVERIFY(!q.next());
        QVERIFY(q.exec("SELECT count(*) FROM sqlite_master WHERE type = 'table'"));
        QVERIFY(q.next());
        // A lower bound only: the exact number of tables is not fixed here.
        QVERIFY(q.value(0).toInt() >= 12);
    }
    QSqlDatabase::removeDatabase("check");
    const QString identity = identityOf(sqliteSettings(file));
    QVERIFY2(identity.startsWith("sqlite:"), qPrintable(identity));
    // A second run on the same file is refused, and the unchanged identity shows the file was not
    // made again.
    QVERIFY(runSetup(file, "Other\npw\n", &err) != 0);
    QVERIFY(err.contains("already has tables"));
    QCOMPARE(identityOf(sqliteSettings(file)), identity);
}

void TestSetup::badInputChangesNothing_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("no input") << QByteArray();
    QTest::newRow("blank name") << QByteArray("   \npw\n");
    QTest::newRow("blank password") << QByteArray("name\n   \n");
    // A 26-character name is expected to be refused.
    QTest::newRow("name too long") << QByteArray(QByteArray(26, 'n') + "\npw\n");
}

void TestSetup::badInputChangesNothing()
{
    QFETCH(QByteArray, input);
    // Each row gets a file of its own, named from its tag with dashes for spaces.
    const QString file = m_dir.filePath(QString("bad-%1.db").arg(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(runSetup(file, input) != 0);
    // No empty database is left behind, so the run command asks again next time.
    QVERIFY(!QFile::exists(file));
    // A good input then succeeds on the same path, so the failed run left nothing that blocks it.
    QCOMPARE(runSetup(file, "Admin\npw\n"), 0);
}

void TestSetup::storesSettings_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("existing"); // a settings file readable by everyone is there
    QTest::addColumn<bool>("stored");
    QTest::newRow("yes") << QByteArray("y\n") << false << true;
    // Spaces and a capital letter around the answer still mean yes.
    QTest::newRow("yes, over an open file") << QByteArray(" Yes \n") << true << true;
    QTest::newRow("no") << QByteArray("n\n") << true << false;
    // End of input at the question counts as no.
    QTest::newRow("no answer") << QByteArray() << false << false;
}

void TestSetup::storesSettings()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, existing);
    QFETCH(bool, stored);
    // Runs of non-word characters become one dash: "yes, over an open file" gives
    // "yes-over-an-open-file".
    const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "-");
    const QString config = configFolder(tag);
    if (existing)
        writeOpenSettingsFile(config);
    const QString file = m_dir.filePath(tag + "/Tavelin.db");
    QString out;
    // The password holds a marker that must never appear in anything the tool writes.
    QCOMPARE(runSetup({"--driver", "QSQLITE", "--file", file}, "Admin\npw-Kept-Quiet\n" + answer, &out, config), 0);
    QVERIFY2(!out.contains("pw-Kept-Quiet"), qPrintable(out));
    QSettings conf(settingsFile(config), QSettings::IniFormat);
    // A missing key reads as an empty string, so rows that store nothing compare with QString().
    QCOMPARE(conf.value("Database/File").toString(), stored ? file : QString());
    QCOMPARE(conf.value("Database/Driver").toString(), stored ? QString("QSQLITE") : QString());
    // Storing the connection keeps the other groups of an existing file.
    if (existing)
        QCOMPARE(conf.value("Settings/Image").toString(), QString("/usr/bin/viewer"));
    if (stored)
        QCOMPARE(modeOf(settingsFile(config)), 0600);
}

void TestSetup::printFile_data()
{
    QTest::addColumn<QString>("stored"); // the settings file's Database group
    QTest::addColumn<QString>("printed"); // "default": in the data folder
    QTest::newRow("nothing stored") << "" << "default";
    QTest::newRow("a file stored") << "Driver=QSQLITE\nFile=/srv/office/Tavelin.db\n" << "/srv/office/Tavelin.db";
    // For PostgreSQL nothing is printed, even though File is set.
    QTest::newRow("PostgreSQL") << "Driver=QPSQL\nFile=/srv/office/Tavelin.db\n" << "";
}

// The run command asks the tool which SQLite file the program opens; asking
// makes nothing.
void TestSetup::printFile()
{
    QFETCH(QString, stored);
    QFETCH(QString, printed);
    const QString config = configFolder(QString("print-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    if (!stored.isEmpty())
        writeSettingsFile(config, "[Database]\n" + stored.toUtf8());
    // The data folder's default is dataHome()/Tavelin/Database/Tavelin.db.
    if (printed == "default")
        printed = dataHome() + "/Tavelin/Database/Tavelin.db";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_DATA_HOME", dataHome());
    p.setProcessEnvironment(env);
    p.start(TAVELIN_SETUP_BIN, {"--print-file"});
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    // The output is the path and a newline, or nothing at all.
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), printed.isEmpty() ? QString() : printed + "\n");
    QVERIFY(!QFileInfo::exists(dataHome()));
}

// Without a file given or stored, the database goes into the data folder,
// with a Backup folder beside it, all for their owner only.
void TestSetup::createsDefaultDatabase()
{
    const QString config = configFolder("default");
    QString out;
    // With no arguments, neither a driver nor a file is given.
    QCOMPARE(runSetup({}, "Admin\npw\n", &out, config), 0);
    const QString folder = dataHome() + "/Tavelin/Database";
    QCOMPARE(modeOf(folder + "/Tavelin.db"), 0600);
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(folder + "/Backup"), 0700);
    // The Backup folder is made, but left empty.
    QCOMPARE(QDir(folder + "/Backup").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // The settings already lead there: nothing is asked, nothing stored.
    QVERIFY2(!out.contains("Store these"), qPrintable(out));
    QVERIFY(!QSettings(settingsFile(config), QSettings::IniFormat).contains("Database/File"));
    // Removes the data home again, so it is absent afterwards as it was before.
    QVERIFY(QDir(dataHome()).removeRecursively());
}

void TestSetup::viewers_data()
{
    QTest::addColumn<bool>("opener");     // xdg-open is on PATH
    QTest::addColumn<QString>("before");  // the settings file's Settings group
    QTest::addColumn<QByteArray>("answer"); // to the question whether to store the connection
    QTest::addColumn<QStringList>("after"); // Image, Word, Excel, PDF; "opener": the stub's path; "-": no key
    QTest::newRow("none set") << true << "" << QByteArray("n\n")
                              << QStringList{"opener", "opener", "opener", "opener"};
    QTest::newRow("connection stored too") << true << "" << QByteArray("y\n")
                                           << QStringList{"opener", "opener", "opener", "opener"};
    QTest::newRow("set ones kept, empty ones filled")
        << true << "Image=/usr/bin/viewer\nWord=\nExcel=\"  \"\n" << QByteArray("n\n")
        << QStringList{"/usr/bin/viewer", "opener", "opener", "opener"};
    QTest::newRow("no opener") << false << "Image=/usr/bin/viewer\n" << QByteArray("y\n")
                               << QStringList{"/usr/bin/viewer", "-", "-", "-"};
}

void TestSetup::viewers()
{
    QFETCH(bool, opener);
    QFETCH(QString, before);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, after);
    const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "-");
    const QString config = configFolder("viewers-" + tag);
    if (!before.isEmpty())
        writeSettingsFile(config, "[Settings]\n" + before.toUtf8());
    // This folder becomes the child's PATH. Without the opener it stays empty, so no xdg-open is
    // found.
    const QString bin = m_dir.filePath("bin-" + tag);
    QVERIFY(QDir().mkpath(bin));
    const QString stub = bin + "/xdg-open";
    if (opener) {
        QFile f(stub);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        // Without the executable bit, a PATH lookup would not find the stub.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString file = m_dir.filePath("viewers-" + tag + "/Tavelin.db");
    QString out;
    QVERIFY2(runSetup({"--driver", "QSQLITE", "--file", file}, "Admin\npw\n" + answer, &out, config, bin) == 0,
             qPrintable(out));
    QSettings conf(settingsFile(config), QSettings::IniFormat);
    // Whether the connection is stored depends only on the answer, not on the viewers.
    QCOMPARE(conf.contains("Database/File"), answer == "y\n");
    const QStringList kinds{"Image", "Word", "Excel", "PDF"};
    for (int i = 0; i < kinds.size(); ++i) {
        const QString key = "Settings/" + kinds[i];
        if (after[i] == "-")
            QVERIFY2(!conf.contains(key), qPrintable(key));
        else
            QCOMPARE(conf.value(key).toString(), after[i] == "opener" ? stub : after[i]);
    }
}

namespace {
// The server is taken from the environment, with defaults; the password has none and is empty when
// unset.
DbSettings serverSettings(const QString &database)
{
    DbSettings s;
    s.driver = "QPSQL";
    s.host = qEnvironmentVariable("TAVELIN_TEST_PG_HOST", "127.0.0.1");
    s.port = qEnvironmentVariable("TAVELIN_TEST_PG_PORT", "5432").toInt();
    s.user = qEnvironmentVariable("TAVELIN_TEST_PG_USER", "tavelin");
    s.password = qEnvironmentVariable("TAVELIN_TEST_PG_PASSWORD");
    s.name = database;
    return s;
}
// A new, empty database on the test server.
bool makeServerDatabase(const QString &name, const QString &encoding, QString *error)
{
    // Connects to the postgres database, since a database cannot be dropped by a connection to
    // itself. template0 is needed to choose an encoding other than template1's.
    DbConnection admin;
    // The names are constant text of this test.
    return admin.open(serverSettings("postgres"), error)
        && admin.execute("DROP DATABASE IF EXISTS " + name, {}, error)
        && admin.execute("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING '" + encoding
                             + "' LC_COLLATE 'C' LC_CTYPE 'C'",
                         {}, error);
}
} // namespace

void TestSetup::onTerminal_data()
{
    QTest::addColumn<bool>("postgres");
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgres") << true;
}

void TestSetup::onTerminal()
{
    QFETCH(bool, postgres);
    QStringList args, steps;
    // The first secret is the first user's password. On PostgreSQL the server password is added,
    // and none of them may appear in the transcript.
    QStringList secrets{"Typed-Secret-7"};
    const DbSettings server = serverSettings("tv_setup_tty");
    if (postgres) {
        if (!testingPostgres())
            QSKIP("needs the PostgreSQL test server");
        QString error;
        QVERIFY2(makeServerDatabase(server.name, "UTF8", &error), qPrintable(error));
        args = {"--driver", "QPSQL", "--host", server.host, "--port", QString::number(server.port),
                "--name", server.name, "--user", server.user};
        // On PostgreSQL the database password is asked first, before the steps added below.
        steps = QStringList{"Database password: ", server.password};
        secrets << server.password;
    } else {
        args = {"--driver", "QSQLITE", "--file", m_dir.filePath("tty/Tavelin.db")};
    }
    // The prompts come in this order; answering "[y/N] " with y stores the settings.
    steps << "First user name: " << "Chief" << "Password: " << secrets.first() << "Password again: "
          << secrets.first() << "[y/N] " << "y";
    const QString config = configFolder(QTest::currentDataTag());
    const TerminalRun run = runOnTerminal(args, config, dataHome(), steps);
    QVERIFY2(run.status == 0, run.transcript.constData());
    QVERIFY2(run.transcript.contains("Settings stored in"), run.transcript.constData());
    for (const QString &secret : secrets)
        QVERIFY2(!run.transcript.contains(secret.toUtf8()), run.transcript.constData());
    QSettings conf(settingsFile(config), QSettings::IniFormat);
    // args.at(1) is the driver given after --driver.
    QCOMPARE(conf.value("Database/Driver").toString(), args.at(1));
    if (postgres)
        QCOMPARE(conf.value("Database/Password").toString(), server.password);
}

void TestSetup::postgres_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("refusal"); // empty: the database is made
    QTest::newRow("utf8") << "UTF8" << "";
    QTest::newRow("not utf8") << "SQL_ASCII" << "needs a UTF8 database";
}

void TestSetup::postgres()
{
    if (!testingPostgres())
        QSKIP("needs the PostgreSQL test server");
    QFETCH(QString, encoding);
    QFETCH(QString, refusal);
    // Gives databases such as tv_setup_utf8 and tv_setup_sql_ascii, one per row.
    const QString name = "tv_setup_" + encoding.toLower();
    QString error;
    QVERIFY2(makeServerDatabase(name, encoding, &error), qPrintable(error));
    const DbSettings s = serverSettings(name);
    const QStringList args{"--driver", "QPSQL", "--host", s.host, "--port", QString::number(s.port),
                           "--name", s.name, "--user", s.user};
    // The order of lines is: the database password, the first user's name with spaces around it,
    // then the user's password.
    const QByteArray input = s.password.toUtf8() + "\n Chief \nsecret\n";
    // Asked to store the settings, into a file that everyone can read so far.
    const QString config = configFolder("pg-" + encoding);
    writeOpenSettingsFile(config);
    QString err;
    const int rc = runSetup(args, input + "y\n", &err, config);
    QVERIFY2(!err.contains(s.password), qPrintable(err));
    DbConnection db;
    QVERIFY2(db.open(s, &error), qPrintable(error));
    ConnectionRef ref(&db, [](DbConnection *) {});
    RecordSet rs;
    // A refused encoding leaves no tables in public and no password stored.
    if (!refusal.isEmpty()) {
        QVERIFY(rc != 0);
        QVERIFY2(err.contains(refusal), qPrintable(err));
        QVERIFY(rs.open(ref, "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'", {}, &error));
        QVERIFY(rs.next());
        QCOMPARE(rs.value(0).toInt(), 0);
        QVERIFY(!QSettings(settingsFile(config), QSettings::IniFormat).contains("Database/Password"));
        return;
    }
    QVERIFY2(rc == 0, qPrintable(err));
    QCOMPARE(modeOf(settingsFile(config)), 0600);
    {
        // The program, reading these settings, reaches the new database.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        const DbSettings stored = DbSettings::load();
        QCOMPARE(stored.password, s.password);
        QCOMPARE(QStringList({stored.driver, stored.host, QString::number(stored.port), stored.name, stored.user}),
                 QStringList({s.driver, s.host, QString::number(s.port), s.name, s.user}));
        DbConnection reopened;
        QVERIFY2(reopened.open(stored, &error), qPrintable(error));
    }
    QVERIFY2(rs.open(ref, "SELECT UserID, UserName, Password, Modify FROM Logins", {}, &error), qPrintable(error));
    QVERIFY(rs.next());
    QCOMPARE(rs.value(0).toInt(), 1);
    QCOMPARE(rs.value(1).toString(), ScrambleText("Chief"));
    QVERIFY(Passwords::verify("secret", rs.value(2).toString()));
    QCOMPARE(rs.value(3).toInt(), 1);
    QVERIFY(!rs.next());
    rs.close();
    const QString identity = identityOf(s);
    QVERIFY2(identity.startsWith("postgresql:"), qPrintable(identity));
    // The case-insensitive unique index works on the server's collation.
    QVERIFY(!db.execute("INSERT INTO Logins (UserID, UserName, Password, \"View\", \"Save\", Modify, UpdatedBy) "
                        "VALUES (2, ?, 'x', 0, 0, 1, 1)",
                        {ScrambleText("CHIEF")}, &error));
    // A second run is refused because the tables exist, and the identity stays the same.
    QVERIFY(runSetup(args, input, &err) != 0);
    QVERIFY(err.contains("already has tables"));
    QCOMPARE(identityOf(s), identity);
}

void TestSetup::olderDatabase_data()
{
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QStringList>("older"); // what turns a new database into the older one
    QTest::addColumn<bool>("given");        // false: refused, nothing changes
    // Setting user_version to 0 makes the SQLite file read as having no identity, as the empty
    // identityOf checked below shows.
    QTest::newRow("SQLite made before identities") << false << QStringList{"PRAGMA user_version = 0"} << true;
    QTest::newRow("SQLite with some of the tables")
        << false << QStringList{"PRAGMA user_version = 0", "DROP TABLE Contacts"} << false;
    QTest::newRow("PostgreSQL made before identities") << true << QStringList{"DROP TABLE DatabaseIdentity"} << true;
    QTest::newRow("PostgreSQL with an empty identity table")
        << true << QStringList{"DELETE FROM DatabaseIdentity"} << true;
    QTest::newRow("PostgreSQL with some of the tables")
        << true << QStringList{"DROP TABLE DatabaseIdentity", "DROP TABLE Contacts"} << false;
}

// A database with the program's tables and no identity gets its identity and
// nothing else: no question, no row changed, no setting stored. Run again,
// the tool refuses it as any database with tables.
void TestSetup::olderDatabase()
{
    QFETCH(bool, postgres);
    QFETCH(QStringList, older);
    QFETCH(bool, given);
    // Lower case with underscores, so the tag also serves as a PostgreSQL database name: "SQLite
    // with some of the tables" gives "sqlite_with_some_of_the_tables".
    const QString tag = QString(QTest::currentDataTag()).toLower().replace(QRegularExpression("\\W+"), "_");
    DbSettings s;
    QStringList args;
    QByteArray password;
    QString error;
    if (postgres) {
        if (!testingPostgres())
            QSKIP("needs the PostgreSQL test server");
        s = serverSettings("tv_" + tag);
        QVERIFY2(makeServerDatabase(s.name, "UTF8", &error), qPrintable(error));
        args = {"--driver", "QPSQL", "--host", s.host, "--port", QString::number(s.port),
                "--name", s.name, "--user", s.user};
        // On PostgreSQL every run first reads the database password.
        password = s.password.toUtf8() + "\n";
    } else {
        s = sqliteSettings(m_dir.filePath(tag + "/Tavelin.db"));
        args = {"--driver", "QSQLITE", "--file", s.file};
    }
    const QString config = configFolder(tag);
    QString out;
    // The database is first made whole by the tool, then turned into the older one.
    QVERIFY2(runSetup(args, password + "Chief\npw\n", &out, config) == 0, qPrintable(out));
    QStringList tables;
    {
        DbConnection db;
        QVERIFY2(db.open(s, &error), qPrintable(error));
        for (const QString &sql : older)
            QVERIFY2(db.execute(sql, {}, &error), qPrintable(error));
        // A row of data, to show that giving the identity changes no rows.
        QVERIFY2(db.execute("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 1)", {},
                            &error),
                 qPrintable(error));
        // The tables after the change, kept for comparison once the tool has run.
        tables = tableNames(db);
    }
    QCOMPARE(identityOf(s), QString());

    // A question for a first user would take "y" as the name and find no
    // password; one about storing the settings would store them.
    const int rc = runSetup(args, password + "y\n", &out, config);
    const QString identity = identityOf(s);
    if (given) {
        QVERIFY2(rc == 0, qPrintable(out));
        QVERIFY2(out.contains("now has the identity"), qPrintable(out));
        QVERIFY2(identity.startsWith(postgres ? "postgresql:" : "sqlite:"), qPrintable(identity));
        // Where the identity table was dropped, the tool makes it again, so the expected list
        // gains it. It is sorted to match tableNames' order.
        if (postgres && !tables.contains("databaseidentity")) {
            tables << "databaseidentity";
            tables.sort();
        }
    } else {
        QVERIFY(rc != 0);
        QVERIFY2(out.contains("already has tables"), qPrintable(out));
        QCOMPARE(identity, QString());
    }
    {
        DbConnection db;
        QVERIFY2(db.open(s, &error), qPrintable(error));
        QCOMPARE(tableNames(db), tables);
        ConnectionRef ref(&db, [](DbConnection *) {});
        RecordSet rs;
        // The cross join gives exactly one row only if both tables hold exactly one row; the
        // subquery also counts Logins itself.
        QVERIFY2(rs.open(ref, "SELECT (SELECT count(*) FROM Logins), UserName, DocType FROM Logins, DocumentType", {},
                         &error),
                 qPrintable(error));
        QVERIFY(rs.next());
        QCOMPARE(rs.value(0).toInt(), 1);
        QCOMPARE(rs.value(1).toString(), ScrambleText("Chief"));
        QCOMPARE(rs.value(2).toString(), QString("Letter"));
        QVERIFY(!rs.next());
    }
    // "y" was typed, yet no connection settings were stored.
    QVERIFY(!QSettings(settingsFile(config), QSettings::IniFormat).contains("Database/Driver"));

    // Run again with a full first user, the tool refuses the database, and its identity stays as
    // it was.
    QVERIFY(runSetup(args, password + "Admin\npw\n", &out, config) != 0);
    QVERIFY2(out.contains("already has tables"), qPrintable(out));
    QCOMPARE(identityOf(s), identity);
}

QTEST_MAIN(TestSetup)
#include "tst_setup.moc"

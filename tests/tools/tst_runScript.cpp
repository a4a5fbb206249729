// The run command's first start: it makes the database where the program
// looks for it, and never starts an empty one while the office's data is
// still in the build folder, where earlier versions kept it; the commands it
// then gives move the data where the program looks, readable by its owner
// only.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestRunScript : public QObject
{
    Q_OBJECT
private slots:
    void firstStart_data();
    void firstStart();
};

namespace {
bool writeFile(const QString &path, const QByteArray &text, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    f.close();
    return !executable || f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

void TestRunScript::firstStart_data()
{
    QTest::addColumn<QString>("stored");   // the settings' Database group
    QTest::addColumn<bool>("oldData");     // build/Database/Tavelin.db is there
    QTest::addColumn<bool>("moved");       // the database is in the data folder already
    QTest::addColumn<QString>("outcome");  // "created", "started" or "stopped"
    QTest::newRow("first start") << "" << false << false << "created";
    QTest::newRow("data left in the build folder") << "" << true << false << "stopped";
    QTest::newRow("data moved") << "" << true << true << "started";
    QTest::newRow("a file stored") << "Driver=QSQLITE\nFile=@/elsewhere/Tavelin.db\n" << true << false << "started";
    QTest::newRow("a file stored that does not exist")
        << "Driver=QSQLITE\nFile=@/missing/Tavelin.db\n" << true << false << "stopped";
    QTest::newRow("PostgreSQL") << "Driver=QPSQL\n" << true << false << "started";
}

void TestRunScript::firstStart()
{
    QFETCH(QString, stored);
    QFETCH(bool, oldData);
    QFETCH(bool, moved);
    QFETCH(QString, outcome);

    // A copy of the script in a tree of its own: installing and building do
    // nothing, the setup tool is the real one, the program says it started.
    QTemporaryDir dir;
    const QString tree = dir.filePath("tree");
    QFile script(TAVELIN_SOURCE_DIR "/scripts/run.sh");
    QVERIFY(script.open(QIODevice::ReadOnly));
    QVERIFY(writeFile(tree + "/scripts/run.sh", script.readAll(), true));
    QVERIFY(writeFile(tree + "/scripts/install-deps.sh", "#!/bin/sh\nexit 0\n", true));
    QVERIFY(writeFile(tree + "/scripts/build.sh", "#!/bin/sh\nexit 0\n", true));
    QVERIFY(writeFile(tree + "/build/tavelin", "#!/bin/sh\necho PROGRAM STARTED\n", true));
    QVERIFY(QFile::link(TAVELIN_SETUP_BIN, tree + "/build/tavelin-setup"));

    const QString old = tree + "/build/Database/Tavelin.db";
    const QByteArray oldContent = "the office's data";
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (oldData) {
        QVERIFY(writeFile(old, oldContent));
        QVERIFY(writeFile(old + "-wal", "log"));
        QVERIFY(QFile::setPermissions(old, readable) && QFile::setPermissions(old + "-wal", readable));
    }
    const QString data = dir.filePath("data");
    const QString database = data + "/Tavelin/Database/Tavelin.db";
    if (moved)
        QVERIFY(writeFile(database, "moved"));
    const QString config = dir.filePath("config");
    if (!stored.isEmpty())
        QVERIFY(writeFile(config + "/Tavelin/Tavelin.conf",
                          "[Database]\n" + stored.replace("@", dir.path()).toUtf8()));
    if (stored.contains("/elsewhere/"))
        QVERIFY(writeFile(dir.filePath("elsewhere/Tavelin.db"), "stored"));
    // The file the program opens: the one the setting File names, or the
    // one in the data folder.
    const QString missing = dir.filePath("missing/Tavelin.db");
    const QString opened = stored.contains("/missing/") ? missing : database;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_DATA_HOME", data);
    auto run = [&env](const QStringList &arguments, QString *out, QString *err) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("bash", arguments);
        p.write("Admin\nsecret\n");
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return -1;
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString out, err;
    const int exitCode = run({tree + "/scripts/run.sh"}, &out, &err);
    QString transcript = out + err;

    if (outcome == "stopped") {
        QCOMPARE(exitCode, 1);
        QVERIFY2(!out.contains("PROGRAM STARTED"), qPrintable(transcript));
        // It says where the data is, where it goes, and to take the side files;
        // a file that the setting names is called so.
        for (const QString &part : {old, opened, QString("-wal"), QString("-shm")})
            QVERIFY2(err.contains(part), qPrintable(part + " missing in: " + transcript));
        QCOMPARE(err.contains("The setting File"), opened == missing);
        QCOMPARE(err.contains("data folder"), opened == database);
        // Nothing made, nothing changed.
        QVERIFY(!QFileInfo::exists(data));
        QVERIFY(!QFileInfo::exists(QFileInfo(missing).absolutePath()));
        QFile f(old);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), oldContent);
        f.close();

        // Its commands, run as given, move the data there, readable by its
        // owner only; then the program starts on it.
        QStringList commands; // the indented lines after "Move ..."
        const QStringList lines = err.split('\n');
        qsizetype i = lines.indexOf(QRegularExpression("^Move .*"));
        while (i >= 0 && i < lines.size() && !lines[i].startsWith("    "))
            ++i;
        while (i >= 0 && i < lines.size() && lines[i].startsWith("    "))
            commands << lines[i++];
        QVERIFY2(!commands.isEmpty(), qPrintable(transcript));
        QString commandsOut, commandsErr;
        QVERIFY2(run({"-c", commands.join('\n')}, &commandsOut, &commandsErr) == 0, qPrintable(commandsErr));
        QFile moved(opened);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), oldContent);
        QVERIFY(!QFileInfo::exists(old) && !QFileInfo::exists(old + "-wal"));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        for (const QString &path : {opened, opened + "-wal", QFileInfo(opened).absolutePath() + "/Backup"})
            QVERIFY2(QFileInfo::exists(path) && !(QFile::permissions(path) & others), qPrintable(path));
        QCOMPARE(run({tree + "/scripts/run.sh"}, &out, &err), 0);
        transcript = out + err;
        QVERIFY2(out.contains("PROGRAM STARTED") && !out.contains("creating it"), qPrintable(transcript));
        return;
    }
    QVERIFY2(exitCode == 0, qPrintable(transcript));
    QVERIFY2(out.contains("PROGRAM STARTED"), qPrintable(transcript));
    QCOMPARE(out.contains("creating it"), outcome == "created");
    if (outcome == "created") {
        QVERIFY2(out.contains("No database yet at " + database), qPrintable(transcript));
        QVERIFY(QFileInfo(database).size() > 0);
        QVERIFY(QFileInfo(QFileInfo(database).absolutePath() + "/Backup").isDir());
    } else if (!moved) {
        QVERIFY(!QFileInfo::exists(data));
    }
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runScript.moc"

// The setup tool makes a new database with its first user, and refuses one
// that already has tables.
#include "common/Fixture.h"

#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/Passwords.h"
#include "data/Rights.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestSetup : public QObject
{
    Q_OBJECT
private slots:
    void createsThenRefuses();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void postgres_data();
    void postgres();

private:
    int runSetup(const QString &file, const QByteArray &input, QString *err = nullptr);
    int runSetup(const QStringList &args, const QByteArray &input, QString *err);
    QTemporaryDir m_dir;
};

int TestSetup::runSetup(const QString &file, const QByteArray &input, QString *err)
{
    return runSetup({"--driver", "QSQLITE", "--file", file}, input, err);
}

int TestSetup::runSetup(const QStringList &args, const QByteArray &input, QString *err)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    p.setProcessEnvironment(env);
    p.start(TAVELIN_SETUP_BIN, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

void TestSetup::createsThenRefuses()
{
    const QString file = m_dir.filePath("new/Database/Tavelin.db");
    QString err;
    QCOMPARE(runSetup(file, " Chief O'Neil \n s3cret \n", &err), 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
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
        QVERIFY(q.value(0).toInt() >= 12);
    }
    QSqlDatabase::removeDatabase("check");
    QVERIFY(runSetup(file, "Other\npw\n", &err) != 0);
    QVERIFY(err.contains("already has tables"));
}

void TestSetup::badInputChangesNothing_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("no input") << QByteArray();
    QTest::newRow("blank name") << QByteArray("   \npw\n");
    QTest::newRow("blank password") << QByteArray("name\n   \n");
    QTest::newRow("name too long") << QByteArray(QByteArray(26, 'n') + "\npw\n");
}

void TestSetup::badInputChangesNothing()
{
    QFETCH(QByteArray, input);
    const QString file = m_dir.filePath(QString("bad-%1.db").arg(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(runSetup(file, input) != 0);
    // No empty database is left behind, so the run command asks again next time.
    QVERIFY(!QFile::exists(file));
    QCOMPARE(runSetup(file, "Admin\npw\n"), 0);
}

namespace {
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
} // namespace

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
    const QString name = "tv_setup_" + encoding.toLower();
    QString error;
    {
        DbConnection admin;
        QVERIFY2(admin.open(serverSettings("postgres"), &error), qPrintable(error));
        // The names are constant text of this test.
        QVERIFY2(admin.execute("DROP DATABASE IF EXISTS " + name, {}, &error), qPrintable(error));
        QVERIFY2(admin.execute("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING '" + encoding
                                   + "' LC_COLLATE 'C' LC_CTYPE 'C'",
                               {}, &error),
                 qPrintable(error));
    }
    const DbSettings s = serverSettings(name);
    const QStringList args{"--driver", "QPSQL", "--host", s.host, "--port", QString::number(s.port),
                           "--name", s.name, "--user", s.user};
    const QByteArray input = s.password.toUtf8() + "\n Chief \nsecret\n";
    QString err;
    const int rc = runSetup(args, input, &err);
    DbConnection db;
    QVERIFY2(db.open(s, &error), qPrintable(error));
    ConnectionRef ref(&db, [](DbConnection *) {});
    RecordSet rs;
    if (!refusal.isEmpty()) {
        QVERIFY(rc != 0);
        QVERIFY2(err.contains(refusal), qPrintable(err));
        QVERIFY(rs.open(ref, "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'", {}, &error));
        QVERIFY(rs.next());
        QCOMPARE(rs.value(0).toInt(), 0);
        return;
    }
    QVERIFY2(rc == 0, qPrintable(err));
    QVERIFY2(rs.open(ref, "SELECT UserID, UserName, Password, Modify FROM Logins", {}, &error), qPrintable(error));
    QVERIFY(rs.next());
    QCOMPARE(rs.value(0).toInt(), 1);
    QCOMPARE(rs.value(1).toString(), ScrambleText("Chief"));
    QVERIFY(Passwords::verify("secret", rs.value(2).toString()));
    QCOMPARE(rs.value(3).toInt(), 1);
    QVERIFY(!rs.next());
    rs.close();
    // The case-insensitive unique index works on the server's collation.
    QVERIFY(!db.execute("INSERT INTO Logins (UserID, UserName, Password, \"View\", \"Save\", Modify, UpdatedBy) "
                        "VALUES (2, ?, 'x', 0, 0, 1, 1)",
                        {ScrambleText("CHIEF")}, &error));
    QVERIFY(runSetup(args, input, &err) != 0);
    QVERIFY(err.contains("already has tables"));
}

QTEST_MAIN(TestSetup)
#include "tst_setup.moc"

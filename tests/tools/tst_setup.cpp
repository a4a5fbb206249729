// The setup tool makes a new database with its first user, and refuses one
// that already has tables.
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

private:
    int runSetup(const QString &file, const QByteArray &input, QString *err = nullptr);
    QTemporaryDir m_dir;
};

int TestSetup::runSetup(const QString &file, const QByteArray &input, QString *err)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    p.setProcessEnvironment(env);
    p.start(TAVELIN_SETUP_BIN, {"--driver", "QSQLITE", "--file", file});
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
    // A database without tables may be left behind; a later run fills it.
    QCOMPARE(runSetup(file, "Admin\npw\n"), 0);
}

QTEST_MAIN(TestSetup)
#include "tst_setup.moc"

// Only one copy of the program runs; a lock left by a crash does not block.
#include "app/SingleInstance.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void secondCopyEndsAtOnce();
    void staleLockDoesNotBlock();

private:
    QProcess *startProgram();
    QTemporaryDir m_runtime;
    QTemporaryDir m_home;
};

void TestSingleInstance::initTestCase()
{
    // The runtime folder is limited to its owner, as the XDG base directory rules ask of a runtime
    // folder. It is also set in this process, so the SingleInstance made in-process uses the same
    // folder as the children.
    QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
}

QProcess *TestSingleInstance::startProgram()
{
    // Parented to the test object, so every child process object is deleted with it and none is
    // deleted in the test functions.
    auto *p = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", m_runtime.path());
    env.insert("XDG_CONFIG_HOME", m_home.path());
    env.insert("XDG_DATA_HOME", m_home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    // Runs the program binary named by TAVELIN_BIN with no arguments, in an environment of
    // temporary folders and the offscreen platform.
    p->start(TAVELIN_BIN, {});
    return p;
}

void TestSingleInstance::secondCopyEndsAtOnce()
{
    SingleInstance first;
    QVERIFY(first.acquire());
    // The lock must sit in the temporary runtime folder, so the children started here meet the
    // same lock.
    QVERIFY(SingleInstance::lockFilePath().startsWith(m_runtime.path()));
    QProcess *second = startProgram();
    // A second copy that finds the lock held must end within 10 seconds, normally and with code 0:
    // a refused start counts as a quiet success.
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
}

void TestSingleInstance::staleLockDoesNotBlock()
{
    QProcess *crashed = startProgram();
    QVERIFY(crashed->waitForStarted());
    // Polls for up to 10 seconds until the child has created its lock file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(SingleInstance::lockFilePath()), 10000);
    crashed->kill(); // leaves its lock file behind
    QVERIFY(crashed->waitForFinished());
    // The file must still be there, or the next start would not be meeting a stale lock at all.
    QVERIFY(QFile::exists(SingleInstance::lockFilePath()));

    QProcess *next = startProgram();
    QVERIFY(next->waitForStarted());
    QVERIFY(!next->waitForFinished(1500)); // still running: it took the lock over
    next->kill();
    next->waitForFinished();
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleInstance.moc"

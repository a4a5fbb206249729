// Whether two paths name one file, however spelt, for files that exist and
// for names that do not exist yet (a database file about to be made).
#include "platform/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFileIdentity : public QObject
{
    Q_OBJECT
private slots:
    void sameFile_data();
    void sameFile();
};

void TestFileIdentity::sameFile_data()
{
    // Paths below a folder that holds docs/s.pdf, docs/t.pdf, docs/sub/,
    // office (a link to docs), deep (a link to docs/sub) and docs/link.pdf
    // (a link to s.pdf).
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("one spelling") << "docs/s.pdf" << "docs/s.pdf" << true;
    QTest::newRow("./") << "docs/s.pdf" << "docs/./s.pdf" << true;
    QTest::newRow("../") << "docs/s.pdf" << "docs/sub/../s.pdf" << true;
    QTest::newRow("doubled slash") << "docs/s.pdf" << "docs//s.pdf" << true;
    QTest::newRow("folder link") << "docs/s.pdf" << "office/s.pdf" << true;
    QTest::newRow("link with another name") << "docs/s.pdf" << "docs/link.pdf" << true;
    QTest::newRow("another file") << "docs/s.pdf" << "docs/t.pdf" << false;
    QTest::newRow("one of them missing") << "docs/s.pdf" << "docs/new.db" << false;
    QTest::newRow("missing, through a folder link") << "docs/new.db" << "office/new.db" << true;
    // The system resolves ".." after the link, to the linked folder's parent.
    QTest::newRow("missing, .. after a folder link") << "docs/new.db" << "deep/../new.db" << true;
    QTest::newRow("missing, other names") << "docs/new.db" << "office/old.db" << false;
    QTest::newRow("missing folders") << "none/./x/new.db" << "none//x/new.db" << true;
}

void TestFileIdentity::sameFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(root + QStringLiteral("docs/sub")));
    for (const char *name : {"docs/s.pdf", "docs/t.pdf"}) {
        QFile file(root + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(QStringLiteral("docs"), root + QStringLiteral("office")));
    QVERIFY(QFile::link(QStringLiteral("docs/sub"), root + QStringLiteral("deep")));
    QVERIFY(QFile::link(QStringLiteral("s.pdf"), root + QStringLiteral("docs/link.pdf")));

    QCOMPARE(FileIdentity::SameFile(root + a, root + b), same);
    QCOMPARE(FileIdentity::SameFile(root + b, root + a), same);
}

QTEST_MAIN(TestFileIdentity)
#include "tst_fileIdentity.moc"

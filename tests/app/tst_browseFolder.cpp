// The folder picker with the real folder dialog: where it opens, what it
// offers chosen, and what Choose and Cancel answer.
#include "app/BrowseFolder.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestBrowseFolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startFolder_data();
    void startFolder();
};

void TestBrowseFolder::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestBrowseFolder::startFolder_data()
{
    QTest::addColumn<QString>("start"); // below the test's folder; "-": empty
    QTest::addColumn<bool>("choose");   // Choose, else Cancel
    QTest::addColumn<QString>("opensIn"); // below the test's folder; "~": the home folder
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer"); // below the test's folder; "~": the home folder; "": empty

    QTest::newRow("existing, chosen") << "Backup" << true << "" << "Backup" << "Backup";
    QTest::newRow("existing, trailing slash") << "Backup/" << true << "" << "Backup" << "Backup";
    QTest::newRow("existing, cancelled") << "Backup" << false << "" << "Backup" << "";
    QTest::newRow("missing") << "Missing" << true << "~" << "" << "~";
    QTest::newRow("missing, cancelled") << "Missing" << false << "~" << "" << "";
    QTest::newRow("empty") << "-" << true << "~" << "" << "~";
}

void TestBrowseFolder::startFolder()
{
    QFETCH(QString, start);
    QFETCH(bool, choose);
    QFETCH(QString, opensIn);
    QFETCH(QString, typed);
    QFETCH(QString, answer);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("Backup"));
    auto place = [&](const QString &p) {
        if (p == "~")
            return QDir::homePath();
        return p.isEmpty() ? dir.path() : QDir::cleanPath(dir.path() + "/" + p);
    };

    QString seenFolder, seenTyped, seenTitle;
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        seenTitle = dialog->windowTitle();
        seenFolder = dialog->directory().absolutePath();
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        seenTyped = name ? name->text() : QString("?");
        auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
        // A name the dialog would refuse is never confirmed here: its refusal
        // would wait for an answer.
        if (choose && seenTyped == typed)
            buttons->button(QDialogButtonBox::Open)->click();
        else
            buttons->button(QDialogButtonBox::Cancel)->click();
    });
    const QString got = BrowseForFolder(start == "-" ? QString() : dir.path() + "/" + start, nullptr,
                                        "Select folder to Backup your database.");
    QVERIFY(seen);
    QCOMPARE(seenTitle, QString("Select folder to Backup your database."));
    QCOMPARE(seenFolder, place(opensIn));
    QCOMPARE(seenTyped, typed);
    QCOMPARE(got, answer.isEmpty() ? QString() : place(answer));
}

QTEST_MAIN(TestBrowseFolder)
#include "tst_browseFolder.moc"

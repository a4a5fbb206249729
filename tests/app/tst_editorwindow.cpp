// The editor base class: a duplicate check or new key that cannot be read
// fails the save instead of letting it through.
#include "common/Fixture.h"

#include "app/EditorWindow.h"
#include "data/Connection.h"
#include "data/GenMod.h"
#include "data/Rights.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A minimal editor over DocumentType whose look-ups can be pointed at a
// table that does not exist.
class ProbeEditor : public EditorWindow
{
public:
    // Appended to "SELECT TypeID FROM " in CheckDuplicate, with the typed name bound to its one
    // placeholder; a test row swaps in a table that does not exist, so the open fails.
    QString duplicateSource = QStringLiteral("DocumentType WHERE casefold(DocType) = casefold(?)");
    // Returned by KeySource; a test row points it at a table that does not exist, so the new-key
    // look-up cannot be read.
    QString keySource = QStringLiteral("DocumentType");
    QLineEdit *name = new QLineEdit(this);
    QListWidget *list = new QListWidget(this);

    ProbeEditor()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(name);
        layout->addWidget(list);
        // The name box and list are already in the layout, so count() - 2 numbers the buttons
        // cmd_0 (Reset) to cmd_3 (Close); press(&w, 2) below therefore presses Save.
        for (const char *caption : {"Reset", "Edit", "Save", "Close"}) {
            auto *b = new QPushButton(QLatin1String(caption), this);
            b->setObjectName(QStringLiteral("cmd_%1").arg(layout->count() - 2));
            layout->addWidget(b);
        }
        // Called last, once the name box, the list and all four cmd_ buttons exist.
        setupEditor();
    }

protected:
    QAbstractItemView *recordList() const override { return list; }
    void FillRecordList() override {}
    // Reports success with no record found, whatever the key.
    bool ReadRecord(int, bool *found, QString *) override
    {
        *found = false;
        return true;
    }
    bool ValidateFields() override { return true; }
    // A failed open returns false with the error filled in, which is the path the broken duplicate
    // source takes; otherwise any returned row counts as a duplicate.
    bool CheckDuplicate(bool *duplicate, QString *error) override
    {
        RecordSet rs;
        if (!rs.open(gConnection, QStringLiteral("SELECT TypeID FROM ") + duplicateSource, {StoredForm(name->text())},
                     error))
            return false;
        *duplicate = rs.next();
        return true;
    }
    QString DuplicateMessage() const override { return QStringLiteral("Duplicate"); }
    QString KeyField() const override { return QStringLiteral("TypeID"); }
    QString KeySource() const override { return keySource; }
    // Writes the key held in mRecordID, the name in its stored form and the current user's ID.
    bool WriteRecord(QString *error) override
    {
        return insertRow(QStringLiteral("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, ?)"),
                         {mRecordID, StoredForm(name->text()), int(gUserID)}, error);
    }
};
} // namespace

class TestEditorWindow : public QObject
{
    Q_OBJECT
private slots:
    void failedLookupFailsSave_data();
    void failedLookupFailsSave();
    void escClosesOpenListFirst();
};

void TestEditorWindow::failedLookupFailsSave_data()
{
    QTest::addColumn<bool>("brokenDuplicateCheck");
    QTest::addColumn<bool>("brokenKey");
    // Each row breaks at most one look-up; the third row is the control case, where the save goes
    // through.
    QTest::newRow("duplicate check") << true << false;
    QTest::newRow("new key") << false << true;
    QTest::newRow("both work") << false << false;
}

void TestEditorWindow::failedLookupFailsSave()
{
    QFETCH(bool, brokenDuplicateCheck);
    QFETCH(bool, brokenKey);
    Fixture f;
    Fixture::setUser(1, QStringLiteral("Modify"));
    ProbeEditor w;
    if (brokenDuplicateCheck)
        w.duplicateSource = QStringLiteral("NoSuchTable WHERE Name = ?");
    if (brokenKey)
        w.keySource = QStringLiteral("NoSuchTable");
    w.name->setText(QStringLiteral("Letters"));
    press(&w, 2);
    const QList<RecordedMessage> shown = f.takeMessages();
    // The save shows exactly one message: critical when a look-up failed, information when it
    // succeeded.
    QCOMPARE(shown.size(), 1);
    const bool fails = brokenDuplicateCheck || brokenKey;
    QCOMPARE(shown[0].icon, fails ? Msg::Icon::Critical : Msg::Icon::Information);
    // A failed look-up must leave the table empty and the typed name in place; a good save writes
    // one row and clears the box.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM DocumentType")).toInt(), fails ? 0 : 1);
    QCOMPARE(w.name->text(), fails ? QStringLiteral("Letters") : QString());
    // The global connection is not left open after the save, whichever way it went.
    QVERIFY(!gConnection);
}

void TestEditorWindow::escClosesOpenListFirst()
{
    Fixture f(false);
    ProbeEditor w;
    auto *combo = new QComboBox(&w);
    combo->addItems({QStringLiteral("Letters"), QStringLiteral("Invoices")});
    w.layout()->addWidget(combo);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.name->setText(QStringLiteral("unsaved"));

    // Esc in the open drop-down list closes the list, not the window.
    QVERIFY(escapeOpenList(combo));
    // The window stays open and keeps the unsaved text, so the first Esc reached only the list.
    QVERIFY(w.isVisible());
    QCOMPARE(w.name->text(), QStringLiteral("unsaved"));

    // The next Esc closes the window.
    QTest::keyClick(combo, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"

// The personal details window: loading the one row, the rights rule on a
// stored row, insert or update decided inside the save, closing after a
// save, Reset, and two workstations creating the row at once.
#include "common/Fixture.h"

#include "contacts/frmPersonal.h"
#include "data/Connection.h"
#include "data/DbSettings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

// The box order matches the column order after ID in personalRows, so box texts and a row's texts
// compare index by index.
const QStringList kBoxes{"txtName", "txtAdd1", "txtAdd2", "txtAdd3", "txtPhone", "txtCell", "txtFax", "txtEmail"};
// A save should write this id into UpdatedBy, while storeRow defaults to 9, so a row touched by
// the window shows a changed last column.
const int UserId = 7;

QLineEdit *box(QWidget *w, const QString &name)
{
    return control<QLineEdit>(w, name);
}

// Reads the boxes in kBoxes order, giving eight strings even when every box is empty.
QStringList boxTexts(QWidget *w)
{
    QStringList out;
    for (const QString &name : kBoxes)
        out << box(w, name)->text();
    return out;
}

// texts.value(i) yields an empty string past the end of the list, so a short list clears the
// remaining boxes; {"New Name"} sets the name and empties the other seven.
void type(QWidget *w, const QStringList &texts)
{
    for (int i = 0; i < kBoxes.size(); ++i)
        box(w, kBoxes[i])->setText(texts.value(i));
}

// The rows of Personal: ID, the eight texts, UpdatedBy.
QList<QStringList> personalRows(Fixture &f)
{
    // Every value is turned into a string, so an ID of 1 reads "1" and an UpdatedBy of 7 reads
    // "7", matching what row() builds.
    QList<QStringList> out;
    for (const QVariantList &row :
         f.rows("SELECT ID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, UpdatedBy FROM Personal ORDER BY ID")) {
        QStringList texts;
        for (const QVariant &v : row)
            texts << v.toString();
        out << texts;
    }
    return out;
}

const QStringList kStored{"Old Name", "Old 1", "Old 2", "Old 3", "111", "222", "333", "old@example.org"};

// Always inserts ID 1. A failed insert records the test failure and returns from this helper only,
// not from the calling test.
void storeRow(Fixture &f, const QStringList &texts, int by = 9)
{
    QVariantList values{1};
    for (const QString &t : texts)
        values << t;
    values << by;
    QVERIFY2(f.exec("INSERT INTO Personal (ID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, UpdatedBy) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    values),
             qPrintable(f.lastError));
}

// Builds one expected entry of personalRows: ID "1", the eight texts, then the updater id as text.
QStringList row(int by, const QStringList &texts)
{
    return QStringList{"1"} + texts + QStringList{QString::number(by)};
}

std::unique_ptr<frmPersonal> openShown()
{
    auto w = std::make_unique<frmPersonal>();
    w->show();
    return w;
}

// Another workstation storing the details: its save holds the table's lock
// with the row written for a while, then commits.
class OtherWorkstation : public QThread
{
public:
    // Released exactly once on every path, whether the insert worked or not, so the test thread
    // never waits forever; error tells which happened.
    QSemaphore written;
    QString error;

protected:
    void run() override
    {
        // Uses its own connection, apart from the window's, so the two saves contend for the table
        // like two machines.
        auto db = std::make_shared<DbConnection>();
        if (!db->open(DbSettings::load(), &error) || !db->beginSave("Personal", &error)
            || !db->execute("INSERT INTO Personal (ID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, UpdatedBy) "
                            "VALUES (1, 'Theirs', '', '', '', '', '', '', '', 3)",
                            {}, &error)) {
            written.release();
            return;
        }
        // The row is written but not committed when the test thread is let go, and the 400 ms
        // sleep keeps the lock held while the window's save runs.
        written.release();
        msleep(400);
        // A commit failure lands in error, which the test reads only after wait() returns.
        db->commitTrans(&error);
    }
};

} // namespace

class TestPersonal : public QObject
{
    Q_OBJECT
private slots:
    void saveCycle_data();
    void saveCycle();
    void nameRequired();
    void resetThenSaveReplaces();
    void levelSaveStoresOnceOnly();
    void twoWorkstationsCreateTheRow_data();
    void twoWorkstationsCreateTheRow();
    void unreachableDatabase();
    void textBoxRules();
};

// Crosses each rights level with an empty or a stored table. An empty level acts like Save, User
// may never save, and only Modify may change a stored row.
void TestPersonal::saveCycle_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("message");
    for (bool stored : {false, true}) {
        const char *state = stored ? "stored" : "empty table";
        QTest::addRow("%s/User", state) << "User" << stored << "You donot have rights to Save or Modify data.";
        QTest::addRow("%s/Save", state) << "Save" << stored
                                        << (stored ? "You donot have rights to Modify data." : "Saved successfully.");
        QTest::addRow("%s/empty level", state) << "" << stored
                                               << (stored ? "You donot have rights to Modify data." : "Saved successfully.");
        QTest::addRow("%s/Modify", state) << "Modify" << stored << "Saved successfully.";
    }
}

void TestPersonal::saveCycle()
{
    QFETCH(QString, level);
    QFETCH(bool, stored);
    QFETCH(QString, message);

    Fixture f;
    if (stored)
        storeRow(f, kStored);
    // Snapshot used to prove that a refused save leaves the table exactly as it was.
    const auto before = personalRows(f);
    Fixture::setUser(UserId, level);
    auto w = openShown();
    QCOMPARE(w->recordExists(), stored);
    QCOMPARE(boxTexts(w.get()), stored ? kStored : QStringList(kBoxes.size(), QString()));
    QVERIFY(f.messages.isEmpty());

    // Leading and trailing spaces and an apostrophe are typed to check trimming and quote handling
    // on save.
    const QStringList typed{"  O'Hara & Sons ", " 1 Main St", "", "Town ", "555", "", "556", " me@x.org "};
    type(w.get(), typed);
    press(w.get(), "cmd_1");

    const auto messages = f.takeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, message);
    // On refusal the table is unchanged and the window stays open with the typed text and its
    // record state.
    if (message != "Saved successfully.") {
        QCOMPARE(messages[0].icon, Msg::Icon::Exclamation);
        QCOMPARE(personalRows(f), before);
        QVERIFY(w->isVisible());
        QCOMPARE(boxTexts(w.get()), typed);
        QCOMPARE(w->recordExists(), stored);
        return;
    }
    QCOMPARE(messages[0].icon, Msg::Icon::Information);
    // Expected stored texts: each one trimmed, with the apostrophe turned into a backtick.
    const QStringList storedForm{"O`Hara & Sons", "1 Main St", "", "Town", "555", "", "556", "me@x.org"};
    QCOMPARE(personalRows(f), QList<QStringList>{row(UserId, storedForm)});
    // A successful save hides the window, and the record now counts as existing.
    QVERIFY(!w->isVisible());
    QVERIFY(w->recordExists());

    // Opened again, the window shows what was stored.
    auto again = openShown();
    QVERIFY(again->recordExists());
    QCOMPARE(boxTexts(again.get()), storedForm);
}

void TestPersonal::nameRequired()
{
    Fixture f;
    Fixture::setUser(UserId, "Modify");
    auto w = openShown();
    // A name of only spaces counts as missing, and nothing is written.
    type(w.get(), {"   ", "a", "b"});
    press(w.get(), "cmd_1");
    const auto messages = f.takeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QString("Please specify name."));
    QCOMPARE(messages[0].icon, Msg::Icon::Exclamation);
    QVERIFY(personalRows(f).isEmpty());
    QVERIFY(w->isVisible());
}

void TestPersonal::resetThenSaveReplaces()
{
    Fixture f;
    storeRow(f, kStored);
    Fixture::setUser(UserId, "Modify");
    auto w = openShown();
    // Reset empties the boxes but keeps recordExists true and leaves the table alone, so the
    // following save updates the row instead of inserting a second one.
    press(w.get(), "cmd_0");
    QCOMPARE(boxTexts(w.get()), QStringList(kBoxes.size(), QString()));
    QVERIFY(w->recordExists());
    QCOMPARE(personalRows(f), QList<QStringList>{row(9, kStored)});
    type(w.get(), {"New Name"});
    press(w.get(), "cmd_1");
    QCOMPARE(f.takeTexts(), QStringList{"Saved successfully."});
    // The update writes empty strings for the seven boxes Reset cleared.
    QCOMPARE(personalRows(f), QList<QStringList>{row(UserId, QStringList{"New Name"} + QStringList(7, QString()))});
}

// With Save rights the first save inserts. A second window then finds the row and refuses to
// change it, leaving "First" stored.
void TestPersonal::levelSaveStoresOnceOnly()
{
    Fixture f;
    Fixture::setUser(UserId, "Save");
    auto w = openShown();
    type(w.get(), {"First"});
    press(w.get(), "cmd_1");
    QCOMPARE(f.takeTexts(), QStringList{"Saved successfully."});
    auto again = openShown();
    QCOMPARE(box(again.get(), "txtName")->text(), QString("First"));
    box(again.get(), "txtName")->setText("Second");
    press(again.get(), "cmd_1");
    QCOMPARE(f.takeTexts(), QStringList{"You donot have rights to Modify data."});
    QCOMPARE(personalRows(f).value(0).value(1), QString("First"));
}

void TestPersonal::twoWorkstationsCreateTheRow_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    // Both windows opened on an empty table; the other saves first.
    QTest::newRow("Modify updates the row") << "Modify" << "Saved successfully." << "Mine";
    QTest::newRow("Save may not change it") << "Save" << "You donot have rights to Modify data." << "Theirs";
}

void TestPersonal::twoWorkstationsCreateTheRow()
{
    QFETCH(QString, level);
    QFETCH(QString, message);
    QFETCH(QString, name);

    Fixture f;
    Fixture::setUser(UserId, level);
    // The window opens before the other thread inserts, so it sees no row and must decide between
    // insert and update only when the save happens.
    auto w = openShown();
    QVERIFY(!w->recordExists());
    type(w.get(), {"Mine"});

    OtherWorkstation other;
    other.start();
    // Blocks until the other thread has written its row or failed.
    other.written.acquire();
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    // The other workstation commits while this save waits for the table.
    QElapsedTimer waited;
    waited.start();
    // The save waits on the table lock until the other thread commits after its 400 ms sleep; the
    // 200 ms check leaves a timing margin.
    press(w.get(), "cmd_1");
    QVERIFY(other.wait(10000));
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    QVERIFY(waited.elapsed() >= 200);

    const auto messages = f.takeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, message);
    const auto rows = personalRows(f);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(0), QString("1"));
    QCOMPARE(rows[0].value(1), name);
    // After a Modify save the window closes; after a Save refusal it stays open.
    QCOMPARE(w->isVisible(), level != "Modify");
    // Either way the window now knows the row exists, learned during the save itself.
    QVERIFY(w->recordExists());
}

void TestPersonal::unreachableDatabase()
{
    Fixture f;
    Fixture::setUser(UserId, "Modify");
    // The database is broken before the window opens, so both the load and the save fail.
    f.breakDatabase();
    auto w = openShown();
    QCOMPARE(f.takeMessages().size(), 1); // the connection's own message only
    QVERIFY(!w->recordExists());
    QCOMPARE(boxTexts(w.get()), QStringList(kBoxes.size(), QString()));
    type(w.get(), {"Name"});
    press(w.get(), "cmd_1");
    // The failed save gives exactly one message and keeps the window open with the typed name.
    QCOMPARE(f.takeMessages().size(), 1);
    QVERIFY(w->isVisible());
    QCOMPARE(box(w.get(), "txtName")->text(), QString("Name"));
}

void TestPersonal::textBoxRules()
{
    Fixture f;
    Fixture::setUser(UserId, "Modify");
    auto w = openShown();
    // A character outside the Basic Multilingual Plane, held as two UTF-16 units.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QLineEdit *name = box(w.get(), "txtName");
    name->setText("Ann");
    // Inserting at position 1 means the expected result is "A", the emoji, then "nn", with the
    // emoji stored whole as one character.
    name->setCursorPosition(1);
    name->insert(QString(QChar(0)) + emoji); // a pasted U+0000 goes
    press(w.get(), "cmd_1");
    QCOMPARE(f.takeTexts(), QStringList{"Saved successfully."});
    QCOMPARE(f.scalar("SELECT FullName FROM Personal").toString(), "A" + emoji + "nn");
}

// Builds the application object and runs every private slot in declaration order; the .moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPersonal)
#include "tst_frmPersonal.moc"

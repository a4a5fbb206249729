// The document-type editor: the save sequence, duplicates, keys, failures,
// the record list and the captions.
#include "common/Fixture.h"

#include "data/Connection.h"
#include "lists/frmDocType.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Lookups of the name box and the record list by object name, used throughout the tests below.
QLineEdit *nameBox(QWidget *w) { return control<QLineEdit>(w, QStringLiteral("txtDocType")); }
QListWidget *list(QWidget *w) { return control<QListWidget>(w, QStringLiteral("lstType")); }

// The table as "id:name:updatedBy|..." in key order.
QString tableState(Fixture &f)
{
    // An empty table gives an empty string, which the removed-record case below compares against.
    QStringList out;
    for (const QVariantList &row : f.rows(QStringLiteral("SELECT TypeID, DocType, UpdatedBy FROM DocumentType ORDER BY TypeID")))
        out << QStringLiteral("%1:%2:%3").arg(row[0].toString(), row[1].toString(), row[2].toString());
    return out.join(QLatin1Char('|'));
}

// Rows seeded by the fixture carry UpdatedBy 7, while rows the form writes carry the id given to
// Fixture::setUser, so the table state shows who wrote each row.
void addType(Fixture &f, int id, const QString &name, int by = 7)
{
    QVERIFY2(f.exec(QStringLiteral("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, ?)"), {id, name, by}),
             qPrintable(f.lastError));
}

// The success text; the tests compare against it to expect an Information icon instead of
// Exclamation, and a cleared form.
const QString Saved = QStringLiteral("Saved Successfully.");
} // namespace

class TestFrmDocType : public QObject
{
    Q_OBJECT
private slots:
    void saveSequence_data();
    void saveSequence();
    void names_data();
    void names();
    void keys();
    void failedWrite_data();
    void failedWrite();
    void listAndLoad();
    void captions_data();
    void captions();
    void escCloses();
};

void TestFrmDocType::saveSequence_data()
{
    // The rights level given to the user, whether record 1 is loaded before saving, the typed
    // name, the one message expected, and the table afterwards.
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("state");

    const QString before = QStringLiteral("1:Letters:7|2:Invoices:7");
    const QString added = before + QStringLiteral("|3:Contracts:5");
    const QString refusal = QStringLiteral("You donot have rights to Save or Modify data.");
    const QString noModify = QStringLiteral("You donot have rights to Modify data.");
    const QString missing = QStringLiteral("Please specify Document type.");
    const QString duplicate = QStringLiteral("Duplicate Document Type not allowed.");

    QTest::newRow("User new") << "User" << false << "Contracts" << refusal << before;
    // An empty name from a User still gets the rights refusal, so the rights check comes before
    // the check for an empty name.
    QTest::newRow("User new, empty name: rights first") << "User" << false << "" << refusal << before;
    QTest::newRow("User loaded") << "User" << true << "Letters" << refusal << before;
    QTest::newRow("Save new") << "Save" << false << "Contracts" << Saved << added;
    // The Save level may add records but never change a loaded one, even when the name is
    // unchanged.
    QTest::newRow("Save loaded unchanged") << "Save" << true << "Letters" << noModify << before;
    QTest::newRow("Save loaded renamed") << "Save" << true << "Memos" << noModify << before;
    // An empty rights level is treated like Save: new records save, loaded ones are refused.
    QTest::newRow("empty level new") << "" << false << "Contracts" << Saved << added;
    QTest::newRow("empty level loaded") << "" << true << "Memos" << noModify << before;
    // Surrounding spaces are trimmed, and the new row takes key 3 (largest key 2 plus one) with
    // UpdatedBy 5 from setUser.
    QTest::newRow("Modify new") << "Modify" << false << "  Contracts  " << Saved << added;
    QTest::newRow("Modify loaded renamed") << "Modify" << true << "Memos" << Saved
                                           << QStringLiteral("1:Memos:5|2:Invoices:7");
    // Saving a loaded record unchanged still rewrites it, so UpdatedBy moves from 7 to 5.
    QTest::newRow("Modify loaded unchanged") << "Modify" << true << "Letters" << Saved
                                             << QStringLiteral("1:Letters:5|2:Invoices:7");
    // The duplicate check leaves out the loaded record itself, so changing only the letter case of
    // its own name saves.
    QTest::newRow("Modify loaded, own name in capitals") << "Modify" << true << "LETTERS" << Saved
                                                         << QStringLiteral("1:LETTERS:5|2:Invoices:7");
    // "invoices" matches the other row's "Invoices" regardless of case, so the rename is refused
    // and the table is unchanged.
    QTest::newRow("Modify loaded, other's name") << "Modify" << true << "invoices" << duplicate << before;
    // A name of spaces only counts as empty once it is trimmed.
    QTest::newRow("Modify new, spaces only") << "Modify" << false << "   " << missing << before;
    QTest::newRow("Modify new, empty") << "Modify" << false << "" << missing << before;
    QTest::newRow("Modify loaded, emptied") << "Modify" << true << "" << missing << before;
    QTest::newRow("Save new, duplicate") << "Save" << false << "INVOICES" << duplicate << before;
}

void TestFrmDocType::saveSequence()
{
    QFETCH(QString, rights);
    QFETCH(bool, loaded);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, state);

    Fixture f;
    addType(f, 1, QStringLiteral("Letters"));
    addType(f, 2, QStringLiteral("Invoices"));
    // User id 5 is what the form writes into UpdatedBy on every successful save in these cases.
    Fixture::setUser(5, rights);
    frmDocType w;
    if (loaded) {
        w.LoadRecord(1);
        QVERIFY(w.editMode());
        QCOMPARE(nameBox(&w)->text(), QStringLiteral("Letters"));
    }
    nameBox(&w)->setText(name);
    // Button 2 is the save button in every test of this file.
    press(&w, 2);

    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, message);
    QCOMPARE(shown[0].icon, message == Saved ? Msg::Icon::Information : Msg::Icon::Exclamation);
    QCOMPARE(tableState(f), state);
    // A successful save clears the name box, leaves edit mode and resets the record id to 0; every
    // refusal keeps the typed text and the loaded record.
    if (message == Saved) {
        QCOMPARE(nameBox(&w)->text(), QString());
        QVERIFY(!w.editMode());
        QCOMPARE(w.recordId(), 0);
    } else {
        QCOMPARE(nameBox(&w)->text(), name);
        QCOMPARE(w.editMode(), loaded);
        QCOMPARE(w.recordId(), loaded ? 1 : 0);
    }
}

void TestFrmDocType::names_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // An empty value means the save adds no row.
    QTest::addColumn<QString>("added"); // the name stored as key 2, if any

    const QString duplicate = QStringLiteral("Duplicate Document Type not allowed.");
    // The case-insensitive duplicate check also folds accented letters and ß, not only ASCII.
    QTest::newRow("accented, other case") << "Élan" << "élan" << duplicate << "";
    QTest::newRow("accented, capitals") << "élan" << "ÉLAN" << duplicate << "";
    QTest::newRow("German sharp s, other case") << "Straße" << "STRAßE" << duplicate << "";
    // Apostrophes are stored as backquotes, so a typed O'Brien matches a stored O`Brien.
    QTest::newRow("apostrophe against stored backquote") << "O`Brien" << "O'Brien" << duplicate << "";
    QTest::newRow("backquote against stored backquote") << "O`Brien" << "o`brien" << duplicate << "";
    // The name is trimmed and each apostrophe replaced: "  O'Brien's " is stored as O`Brien`s.
    QTest::newRow("apostrophe stored as backquote") << "Letters" << "  O'Brien's " << Saved << "O`Brien`s";
    // Quotes and SQL keywords are stored as plain text; only the DocumentType row is added.
    QTest::newRow("quotes and SQL stay text") << "Letters" << "x\"; DROP TABLE Logins;--" << Saved
                                              << "x\"; DROP TABLE Logins;--";
    // The name box keeps at most 25 characters: "Correspondence with banks" is exactly 25, so "
    // 2024" never reaches the table.
    QTest::newRow("longer than 25 cut by the box") << "Letters" << "Correspondence with banks 2024"
                                                   << Saved << "Correspondence with banks";
    // Accents are not folded away: Elan is no duplicate of Élan.
    QTest::newRow("accents differ") << "Élan" << "Elan" << Saved << "Elan";
    // The leading tab is kept, so "\tLetters" is stored as a new name beside Letters.
    QTest::newRow("tab is not a space") << "Letters" << "\tLetters" << Saved << "\tLetters";
}

void TestFrmDocType::names()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, added);

    Fixture f;
    addType(f, 1, stored);
    Fixture::setUser(3, QStringLiteral("Save"));
    frmDocType w;
    nameBox(&w)->setText(typed);
    press(&w, 2);
    QCOMPARE(f.takeTexts(), QStringList{message});
    QStringList expected{QStringLiteral("1:%1:7").arg(stored)};
    if (!added.isEmpty())
        expected << QStringLiteral("2:%1:3").arg(added);
    QCOMPARE(tableState(f), expected.join(QLatin1Char('|')));
}

void TestFrmDocType::keys()
{
    Fixture f;
    // The first save into an empty table gets key 1 and UpdatedBy 9.
    Fixture::setUser(9, QStringLiteral("Modify"));
    frmDocType w;
    nameBox(&w)->setText(QStringLiteral("First"));
    press(&w, 2);
    QCOMPARE(tableState(f), QStringLiteral("1:First:9"));

    // Largest key plus one, not count plus one.
    addType(f, 41, QStringLiteral("Far"));
    nameBox(&w)->setText(QStringLiteral("Next"));
    press(&w, 2);
    QCOMPARE(f.scalar(QStringLiteral("SELECT DocType FROM DocumentType WHERE TypeID = 42")).toString(), QStringLiteral("Next"));
    QCOMPARE(f.takeTexts(), QStringList({Saved, Saved}));

    // No key left: the save fails and keeps the input.
    addType(f, 2147483647, QStringLiteral("Last"));
    nameBox(&w)->setText(QStringLiteral("Beyond"));
    press(&w, 2);
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    QCOMPARE(nameBox(&w)->text(), QStringLiteral("Beyond"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM DocumentType")).toInt(), 4);
}

void TestFrmDocType::failedWrite_data()
{
    // Chooses whether the failing write is the insert of a new record or the update of a loaded
    // one.
    QTest::addColumn<bool>("loaded");
    QTest::newRow("insert") << false;
    QTest::newRow("update") << true;
}

void TestFrmDocType::failedWrite()
{
    QFETCH(bool, loaded);
    Fixture f;
    addType(f, 1, QStringLiteral("Letters"));
    Fixture::setUser(2, QStringLiteral("Modify"));
    const QString event = loaded ? QStringLiteral("UPDATE") : QStringLiteral("INSERT");
    // A trigger that raises "boom" before the chosen write; PostgreSQL needs a trigger function
    // first, while SQLite raises inside the trigger body.
    if (f.isPostgres()) {
        QVERIFY2(f.exec(QStringLiteral("CREATE FUNCTION tv_boom() RETURNS trigger LANGUAGE plpgsql AS "
                                       "'BEGIN RAISE EXCEPTION ''boom''; END'")),
                 qPrintable(f.lastError));
        QVERIFY2(f.exec(QStringLiteral("CREATE TRIGGER tv_boom BEFORE %1 ON DocumentType "
                                       "FOR EACH ROW EXECUTE FUNCTION tv_boom()").arg(event)),
                 qPrintable(f.lastError));
    } else {
        QVERIFY2(f.exec(QStringLiteral("CREATE TRIGGER tv_boom BEFORE %1 ON DocumentType "
                                       "BEGIN SELECT RAISE(ABORT, 'boom'); END").arg(event)),
                 qPrintable(f.lastError));
    }
    frmDocType w;
    if (loaded)
        w.LoadRecord(1);
    nameBox(&w)->setText(QStringLiteral("Memos"));
    press(&w, 2);

    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    // The critical message carries the database's own error text.
    QVERIFY2(shown[0].text.contains(QStringLiteral("boom")), qPrintable(shown[0].text));
    QCOMPARE(tableState(f), QStringLiteral("1:Letters:7"));
    QCOMPARE(nameBox(&w)->text(), QStringLiteral("Memos"));
    QCOMPARE(w.editMode(), loaded);
    // After the failure the global connection is no longer set.
    QVERIFY(!gConnection);

    // Once the database works again, the same input saves.
    QVERIFY(f.exec(QStringLiteral("DROP TRIGGER tv_boom") + (f.isPostgres() ? QStringLiteral(" ON DocumentType") : QString())));
    // Pressing save again retries with the text that was kept: the insert takes key 2, and the
    // update rewrites key 1 with UpdatedBy 2.
    press(&w, 2);
    QCOMPARE(f.takeTexts(), QStringList{Saved});
    QCOMPARE(tableState(f), loaded ? QStringLiteral("1:Memos:2") : QStringLiteral("1:Letters:7|2:Memos:2"));

    // A loaded record removed meanwhile: the update changes no row and fails.
    if (loaded) {
        w.LoadRecord(1);
        QVERIFY(f.exec(QStringLiteral("DELETE FROM DocumentType")));
        nameBox(&w)->setText(QStringLiteral("Gone"));
        press(&w, 2);
        const QList<RecordedMessage> gone = f.takeMessages();
        QCOMPARE(gone.size(), 1);
        QCOMPARE(gone[0].icon, Msg::Icon::Critical);
        QCOMPARE(tableState(f), QString());
        QCOMPARE(nameBox(&w)->text(), QStringLiteral("Gone"));
    }
}

void TestFrmDocType::listAndLoad()
{
    Fixture f;
    addType(f, 1, QStringLiteral("letters"));
    addType(f, 2, QStringLiteral("  Invoices "));
    addType(f, 3, QStringLiteral("Memos"));
    Fixture::setUser(1, QStringLiteral("User"));
    frmDocType w;
    QListWidget *lst = list(&w);
    // The list stays hidden until Edit (button 1) is pressed.
    QVERIFY(lst->isHidden());
    QCOMPARE(lst->toolTip(), QStringLiteral("Double click a record to edit"));

    // A double-click with nothing listed or selected does nothing.
    emit lst->doubleClicked(QModelIndex());
    QVERIFY(!w.editMode());

    press(&w, 1);
    QVERIFY(!lst->isHidden());
    QStringList shown;
    for (int i = 0; i < lst->count(); ++i)
        shown << lst->item(i)->text() + QLatin1Char('=') + lst->item(i)->data(Qt::UserRole).toString();
    // Entries show trimmed names in case-insensitive order, each with its key in the UserRole
    // data.
    QCOMPARE(shown, QStringList({"Invoices=2", "letters=1", "Memos=3"}));
    emit lst->doubleClicked(QModelIndex());
    QVERIFY(!w.editMode());

    // Row 0 is Invoices with key 2; loading it fills the box with the trimmed name and hides the
    // list again.
    lst->setCurrentRow(0);
    emit lst->doubleClicked(lst->currentIndex());
    QVERIFY(w.editMode());
    QCOMPARE(w.recordId(), 2);
    QCOMPARE(nameBox(&w)->text(), QStringLiteral("Invoices"));
    QVERIFY(lst->isHidden());

    // Edit while a record is loaded keeps it; the list is read afresh.
    addType(f, 4, QStringLiteral("Agendas"));
    press(&w, 1);
    QCOMPARE(lst->count(), 4);
    QVERIFY(w.editMode());
    QCOMPARE(w.recordId(), 2);
    QCOMPARE(nameBox(&w)->text(), QStringLiteral("Invoices"));

    // A record removed meanwhile loads nothing, and the list goes.
    lst->setCurrentRow(0);
    QVERIFY(f.exec(QStringLiteral("DELETE FROM DocumentType WHERE TypeID = 4")));
    emit lst->doubleClicked(lst->currentIndex());
    QCOMPARE(w.recordId(), 2);
    QCOMPARE(nameBox(&w)->text(), QStringLiteral("Invoices"));
    QVERIFY(lst->isHidden());

    // Button 0 clears the form and leaves edit mode, hiding the list without emptying it.
    press(&w, 0);
    QVERIFY(!w.editMode());
    QCOMPARE(w.recordId(), 0);
    QCOMPARE(nameBox(&w)->text(), QString());
    QVERIFY(lst->isHidden());
    QCOMPARE(lst->count(), 4); // entries stay until the next Edit
    QVERIFY(f.messages.isEmpty());
}

void TestFrmDocType::captions_data()
{
    // Whether a FieldCaptions row exists, the DocType caption stored in it, and the label text and
    // window title expected.
    QTest::addColumn<bool>("row");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("title");
    // Without a captions row the form falls back to the built-in "Document Type" texts.
    QTest::newRow("no captions stored") << false << "" << "Document Type :" << "Document Type";
    QTest::newRow("stored, trimmed") << true << "  Kind of paper " << "Kind of paper :" << "Kind of paper";
    // A stored empty caption is used as it stands, giving " :" and an empty title instead of the
    // fallback.
    QTest::newRow("empty") << true << "" << " :" << "";
    // The label is plain text, so markup shows literally, and a stored backquote is not turned
    // back into an apostrophe.
    QTest::newRow("backquote and markup shown as stored") << true << "<b>Paper`s</b>" << "<b>Paper`s</b> :"
                                                          << "<b>Paper`s</b>";
}

void TestFrmDocType::captions()
{
    QFETCH(bool, row);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(QString, title);
    Fixture f;
    if (row)
        QVERIFY(f.exec(QStringLiteral("INSERT INTO FieldCaptions (DocType, DocCat, DocSubCat, DocChildCat, DocTitle1, DocTitle2) "
                                      "VALUES (?, 'c', 's', 'h', 't1', 't2')"),
                       {caption}));
    frmDocType w;
    auto *lbl = control<QLabel>(&w, QStringLiteral("lblDocType"));
    QCOMPARE(lbl->text(), label);
    QCOMPARE(lbl->textFormat(), Qt::PlainText);
    QCOMPARE(w.windowTitle(), title);
    QVERIFY(f.messages.isEmpty());
    QVERIFY(!gConnection);
}

void TestFrmDocType::escCloses()
{
    Fixture f;
    frmDocType w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    nameBox(&w)->setFocus();
    nameBox(&w)->setText(QStringLiteral("unsaved"));
    // Escape hides the window with unsaved text and shows no message.
    QTest::keyClick(nameBox(&w), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QVERIFY(f.messages.isEmpty());
    // No button is the default: Enter saves nothing.
    for (QPushButton *b : w.findChildren<QPushButton *>())
        QVERIFY(!b->isDefault() && !b->autoDefault());
}

QTEST_MAIN(TestFrmDocType)
#include "tst_frmDocType.moc"

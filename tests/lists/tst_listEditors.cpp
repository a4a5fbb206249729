// The category, sub-category, child-category and paper-file editors: the save
// sequence, validation, duplicates, keys, the category cascade, captions and
// failures during a save, run over the four windows from one table each.
#include "common/Fixture.h"

#include "app/ChildWindow.h"
#include "app/EditorWindow.h"
#include "data/Connection.h"
#include "platform/ClickComboBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

// One editor under test: its window, table and controls.
struct Kind
{
    // Object name handed to CreateChildWindow to build this editor's window.
    const char *window;
    // The File entry carries its own double quotes, so every entry can be pasted straight into SQL
    // text.
    const char *table;   // as written in statements
    // Key column: tableRows lists it first and orders rows by it.
    const char *key;
    const char *name;    // name column
    const char *nameBox; // its text box
    // Placed between the key and the name in tableRows' column list, so expected rows must list
    // parents in this order too.
    QStringList parents; // parent key columns, in table order
};

// Indexed by the enum below, so the entries must stay in the order Cat, SubCat, ChildCat, File.
const Kind kinds[] = {
    {"frmDocCat", "DocumentCategory", "CatID", "DocCategory", "txtDocCategory", {}},
    {"frmDocSubCat", "DocumentSubCategory", "SubCatID", "SubCategory", "txtDocSubCat", {"CatID"}},
    {"frmDocChildCat", "DocumentChildCategory", "ChildCatID", "ChildCategory", "txtChildCat", {"CatID", "SubCatID"}},
    {"frmFile", "\"File\"", "FileID", "FileNumber", "txtFileNo", {}},
};
// The data functions loop from Cat to File, so File has to remain the last value for every editor
// to be covered.
enum { Cat, SubCat, ChildCat, File };

// The user every save in these tests runs as. Seeded rows use UpdatedBy 1 or 9, so a save that
// left UpdatedBy alone would show up in the comparison.
const int UserId = 7;

// The categories and sub-categories the editors below them choose from.
// 1 Alpha (sub-categories 10 Sub A), 2 Beta (11 Sub B).
void seedParents(Fixture &f, int kind)
{
    // The category and file editors choose no parent, so nothing is seeded for them.
    if (kind != SubCat && kind != ChildCat)
        return;
    // QVERIFY inside this void helper returns only from the helper. The calling test goes on, but
    // the failure is still recorded.
    QVERIFY(f.exec("INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (1, 'Alpha', 1)"));
    QVERIFY(f.exec("INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (2, 'Beta', 1)"));
    // Sub-category 10 lies under category 1 and 11 under category 2. fillFields relies on that
    // pairing when it picks 2 and then 11.
    if (kind == ChildCat) {
        QVERIFY(f.exec("INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (10, 1, 'Sub A', 1)"));
        QVERIFY(f.exec("INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (11, 2, 'Sub B', 1)"));
    }
}

// A stored row of the editor's table, under category 1 / sub-category 10.
void seedRow(Fixture &f, int kind, int key, const QString &name)
{
    // Used only for the table name in the failure message.
    const Kind &k = kinds[kind];
    bool ok = false;
    switch (kind) {
    case Cat:
        // UpdatedBy 9 differs from UserId, so a row a save rewrote can be told from one it left
        // alone.
        ok = f.exec("INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (?, ?, 9)", {key, name});
        break;
    case SubCat:
        // Seeded rows sit under category 1 (and sub-category 10), while fillFields picks 2 and 11.
        // A saved row therefore differs from a seeded one in its parent columns as well.
        ok = f.exec("INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (?, 1, ?, 9)",
                    {key, name});
        break;
    case ChildCat:
        ok = f.exec("INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) "
                    "VALUES (?, 1, 10, ?, 9)",
                    {key, name});
        break;
    case File:
        ok = f.exec("INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (?, ?, 'Shelf', 9)",
                    {key, name});
        break;
    }
    // On failure, names the table and gives the fixture's last error text.
    QVERIFY2(ok, qPrintable(QString("%1: %2").arg(k.table, f.lastError)));
}

// Every row of the editor's table: key, parents, name, (particulars,) UpdatedBy.
QList<QVariantList> tableRows(Fixture &f, int kind)
{
    // Builds the SELECT from kinds: for ChildCat it reads "ChildCatID, CatID, SubCatID,
    // ChildCategory, UpdatedBy", and File adds Particulars before UpdatedBy.
    const Kind &k = kinds[kind];
    QStringList columns{k.key};
    columns << k.parents << k.name;
    if (kind == File)
        columns << "Particulars";
    columns << "UpdatedBy";
    // Ordering by key lets tests index rows[key - 1] whenever the keys run 1..n.
    auto rows = f.rows(QString("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(", "), k.table, k.key));
    for (QVariantList &row : rows)
        for (QVariant &v : row)
            v = v.toString(); // compare as text on both databases
    return rows;
}

// Builds an expected row in the same all-text form tableRows returns, so row({5, 2}) compares
// equal to {"5", "2"} read back.
QVariantList row(std::initializer_list<QVariant> values)
{
    QVariantList out;
    for (const QVariant &v : values)
        out << v.toString();
    return out;
}

// A widget that is not an EditorWindow is deleted here and a null pointer is returned, which each
// test catches with QVERIFY(w).
std::unique_ptr<EditorWindow> openEditor(int kind)
{
    QWidget *w = CreateChildWindow(kinds[kind].window);
    auto *editor = qobject_cast<EditorWindow *>(w);
    // delete on a null widget does nothing, so an unknown window name also ends up as a null
    // result.
    if (!editor)
        delete w;
    return std::unique_ptr<EditorWindow>(editor);
}

QLineEdit *nameBox(EditorWindow *w, int kind)
{
    // Looks the text box up by the name stored in kinds, for example txtFileNo for the file
    // editor.
    return control<QLineEdit>(w, kinds[kind].nameBox);
}

ClickComboBox *combo(EditorWindow *w, const char *name)
{
    return control<ClickComboBox>(w, name);
}

int comboIndexOf(ClickComboBox *box, int id)
{
    // An id no item carries gives -1, the same index validationOrder passes to take a box's
    // selection away.
    return box->findData(id);
}

// Chooses category 2 and sub-category 11 where the window has the boxes, and
// types the name.
void fillFields(EditorWindow *w, int kind, const QString &name)
{
    // The category is chosen first: in the child-category editor the sub-category box is filled
    // from the chosen category, so id 11 is present only once category 2 is selected.
    if (kind == SubCat || kind == ChildCat) {
        ClickComboBox *cat = combo(w, "cboDocCategory");
        cat->setListIndex(comboIndexOf(cat, 2));
    }
    if (kind == ChildCat) {
        ClickComboBox *sub = combo(w, "cboDocSubCategory");
        sub->setListIndex(comboIndexOf(sub, 11));
    }
    if (kind == File)
        control<QLineEdit>(w, "txtParticulars")->setText(" Shelf 3 ");
    nameBox(w, kind)->setText(name);
}

// The row a successful save of fillFields() writes.
QVariantList savedRow(int kind, int key, const QString &stored)
{
    // Columns follow tableRows' order. For example, ChildCat with key 1 and name "X" gives {"1",
    // "2", "11", "X", "7"}: the parents from fillFields, then UserId.
    switch (kind) {
    case SubCat: return row({key, 2, stored, UserId});
    case ChildCat: return row({key, 2, 11, stored, UserId});
    case File: return row({key, stored, "Shelf 3", UserId});
    default: return row({key, stored, UserId});
    }
}

} // namespace

// Each slot with a _data twin runs once per row that the twin adds, reading its values through
// QFETCH.
class TestListEditors : public QObject
{
    Q_OBJECT
private slots:
    void saveSequence_data();
    void saveSequence();
    void validationOrder_data();
    void validationOrder();
    void duplicates_data();
    void duplicates();
    void keysOneThenMaxPlusOne_data();
    void keysOneThenMaxPlusOne();
    void failedSave_data();
    void failedSave();
    void childCategoryCascadeAndLoad();
    void captions_data();
    void captions();
    void recordListsShowAllRowsByName();
    void fileRegisterListAndLoad();
    void doubleClickBelowEntries_data();
    void doubleClickBelowEntries();
};

void TestListEditors::saveSequence_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // 4 editors × 4 rights levels × new or loaded × 2 names gives 64 rows. The second name expects
    // its surrounding spaces trimmed and apostrophes turned into backquotes, with the inner double
    // space kept.
    for (int kind = Cat; kind <= File; ++kind)
        for (const QString level : {"User", "Save", "Modify", ""})
            for (bool loaded : {false, true})
                for (const auto &[typed, stored] : {std::pair<QString, QString>{"Tax returns", "Tax returns"},
                                                    {"  O'Brien's  papers ", "O`Brien`s  papers"}})
                    QTest::addRow("%s/%s/%s/%s", kinds[kind].window, level.isEmpty() ? "empty" : qPrintable(level),
                                  loaded ? "loaded" : "new", qPrintable(stored))
                        << kind << level << loaded << typed << stored;
}

void TestListEditors::saveSequence()
{
    QFETCH(int, kind);
    QFETCH(QString, level);
    QFETCH(bool, loaded);
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    // Each row starts from a fresh Fixture, so keys are predictable. The first save into an empty
    // table gets 1.
    Fixture f;
    seedParents(f, kind);
    if (loaded)
        seedRow(f, kind, 5, "Old name");
    // Snapshot compared after a refused save to show nothing was written.
    const auto before = tableRows(f, kind);
    Fixture::setUser(UserId, level);
    auto w = openEditor(kind);
    QVERIFY(w);
    if (loaded) {
        // Loading row 5 must switch the window into edit mode with that key and show the stored
        // name before the new one is typed.
        w->LoadRecord(5);
        QVERIFY(w->editMode());
        QCOMPARE(w->recordId(), 5);
        QCOMPARE(nameBox(w.get(), kind)->text(), QString("Old name"));
    }
    fillFields(w.get(), kind, typed);
    // Loading and typing must raise no message, or the single-message check after the save would
    // miscount.
    QVERIFY(f.takeMessages().isEmpty());

    // Button 2 is the save button in every test here.
    press(w.get(), 2);

    const auto messages = f.takeMessages();
    QCOMPARE(messages.size(), 1);
    QString refusal;
    // The expected rights rule: "User" may neither save nor modify, and a loaded record needs
    // "Modify". So "Save" and the empty level are refused only on a loaded record; on a new one
    // they save as key 1.
    if (level == "User")
        refusal = "You donot have rights to Save or Modify data.";
    else if (loaded && level != "Modify")
        refusal = "You donot have rights to Modify data.";
    if (!refusal.isEmpty()) {
        QCOMPARE(messages[0].text, refusal);
        QCOMPARE(messages[0].icon, Msg::Icon::Exclamation);
        QCOMPARE(tableRows(f, kind), before);
        // The window keeps the input and the mode.
        QCOMPARE(nameBox(w.get(), kind)->text(), typed);
        // A refusal also leaves edit mode and the key as they were.
        QCOMPARE(w->editMode(), loaded);
        return;
    }
    QCOMPARE(messages[0].text, QString("Saved Successfully."));
    QCOMPARE(messages[0].icon, Msg::Icon::Information);
    // A loaded row keeps key 5 and is updated in place rather than joined by a new row, so in both
    // cases the table holds exactly one row.
    const int key = loaded ? 5 : 1;
    QCOMPARE(tableRows(f, kind), QList<QVariantList>{savedRow(kind, key, stored)});
    // Reset for the next record.
    QVERIFY(nameBox(w.get(), kind)->text().isEmpty());
    QVERIFY(!w->editMode());
    QCOMPARE(w->recordId(), 0);
    // After a successful save every ClickComboBox in the window is left with no selection.
    for (ClickComboBox *box : w->findChildren<ClickComboBox *>())
        QCOMPARE(box->currentIndex(), -1);
}

void TestListEditors::validationOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("level");
    // 0 means the box is left untouched.
    QTest::addColumn<int>("category"); // id to choose, 0 none
    QTest::addColumn<int>("sub");      // id to choose, 0 none
    QTest::addColumn<bool>("clearCategory"); // choose, then take the category's selection away
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    const QString cat = "Please specify Document Category.";
    const QString sub = "Please specify Document Sub-Category.";
    // Each row expects exactly one warning, the first failed check in the order: rights, then
    // category, then sub-category, then name.
    QTest::newRow("cat: spaces only") << int(Cat) << "Save" << 0 << 0 << false << "   " << cat;
    // An empty name from a "User" still gets the rights message, so rights are checked before any
    // field.
    QTest::newRow("cat: rights before validation")
        << int(Cat) << "User" << 0 << 0 << false << "" << "You donot have rights to Save or Modify data.";
    QTest::newRow("sub: nothing") << int(SubCat) << "Save" << 0 << 0 << false << "" << cat;
    // A typed name does not get past a missing category: the category check comes before the name
    // check.
    QTest::newRow("sub: name without category") << int(SubCat) << "Save" << 0 << 0 << false << "Name" << cat;
    QTest::newRow("sub: category, spaces") << int(SubCat) << "Save" << 1 << 0 << false << "  " << sub;
    QTest::newRow("child: nothing") << int(ChildCat) << "Save" << 0 << 0 << false << "" << cat;
    // The sub-category is chosen while category 1 is selected, then the category is cleared. The
    // category warning still wins, so a selected sub-category alone is not enough.
    QTest::newRow("child: sub-category and name, category cleared")
        << int(ChildCat) << "Modify" << 1 << 10 << true << "Name" << cat;
    QTest::newRow("child: category and name") << int(ChildCat) << "Save" << 1 << 0 << false << "Name" << sub;
    QTest::newRow("child: both boxes, spaces")
        << int(ChildCat) << "Save" << 1 << 10 << false << " " << "Please specify Document Child Category.";
    // Only spaces count as empty, since the name is trimmed before the check.
    QTest::newRow("file: spaces only") << int(File) << "Save" << 0 << 0 << false << "   "
                                       << "Please specify File Number.";
}

void TestListEditors::validationOrder()
{
    QFETCH(int, kind);
    QFETCH(QString, level);
    QFETCH(int, category);
    QFETCH(int, sub);
    QFETCH(bool, clearCategory);
    QFETCH(QString, name);
    QFETCH(QString, message);

    Fixture f;
    seedParents(f, kind);
    Fixture::setUser(UserId, level);
    auto w = openEditor(kind);
    QVERIFY(w);
    // Boxes are set in cascade order, category before sub-category, and the optional clearing
    // comes last.
    if (category) {
        ClickComboBox *box = combo(w.get(), "cboDocCategory");
        box->setListIndex(comboIndexOf(box, category));
    }
    if (sub) {
        ClickComboBox *box = combo(w.get(), "cboDocSubCategory");
        box->setListIndex(comboIndexOf(box, sub));
    }
    if (clearCategory)
        combo(w.get(), "cboDocCategory")->setListIndex(-1);
    // Filled particulars show that they do not stand in for the missing file number.
    if (kind == File)
        control<QLineEdit>(w.get(), "txtParticulars")->setText("Particulars only");
    nameBox(w.get(), kind)->setText(name);

    press(w.get(), 2);

    const auto messages = f.takeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, message);
    QCOMPARE(messages[0].icon, Msg::Icon::Exclamation);
    // Only parent tables were seeded, so any row in the editor's table would have come from this
    // save.
    QVERIFY(tableRows(f, kind).isEmpty());
    // The window keeps the rejected input so the user can correct it.
    QCOMPARE(nameBox(w.get(), kind)->text(), name);
}

void TestListEditors::duplicates_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("load"); // key of the stored row to load first; 0 for a new record
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("duplicate");

    // 9 cases per editor, 36 in all.
    for (int kind = Cat; kind <= File; ++kind) {
        // Stored: 1 "Élan", 2 "O`Neil". The new ones are saved under another
        // category and sub-category than the stored rows.
        const char *w = kinds[kind].window;
        // The expected duplicate rule: comparison ignores letter case (É matching é), surrounding
        // spaces are trimmed, and an apostrophe matches a stored backquote. "Elan" without the
        // accent counts as a new name.
        QTest::addRow("%s: other letter case", w) << kind << 0 << "élan" << true;
        QTest::addRow("%s: upper case", w) << kind << 0 << "ÉLAN" << true;
        QTest::addRow("%s: spaces around", w) << kind << 0 << "  Élan " << true;
        QTest::addRow("%s: apostrophe for backquote", w) << kind << 0 << "o'neil" << true;
        QTest::addRow("%s: backquote", w) << kind << 0 << "O`Neil" << true;
        QTest::addRow("%s: new name", w) << kind << 0 << "Elan" << false;
        // A loaded record's own row is left out of the duplicate check, so renaming it to its own
        // name in another case is allowed.
        QTest::addRow("%s: loaded, own name in other case", w) << kind << 1 << "élan" << false;
        QTest::addRow("%s: loaded, own name unchanged", w) << kind << 2 << "O'Neil" << false;
        QTest::addRow("%s: loaded, another row's name", w) << kind << 1 << "O'NEIL" << true;
    }
}

void TestListEditors::duplicates()
{
    QFETCH(int, kind);
    QFETCH(int, load);
    QFETCH(QString, typed);
    QFETCH(bool, duplicate);

    // Indexed by kind, so the order follows the enum.
    const QString messages[] = {"Duplicate Document Category not allowed.",
                                "Duplicate Document Sub-Category not allowed.",
                                "Duplicate Document Child Category not allowed.", "Duplicate File number not allowed."};
    Fixture f;
    seedParents(f, kind);
    // fromUtf8 keeps the É intact whatever the execution character set is.
    seedRow(f, kind, 1, QString::fromUtf8("Élan"));
    seedRow(f, kind, 2, "O`Neil");
    const auto before = tableRows(f, kind);
    // "Modify" allows both new and loaded saves, so only the duplicate check can refuse here.
    Fixture::setUser(UserId, "Modify");
    auto w = openEditor(kind);
    QVERIFY(w);
    if (load)
        w->LoadRecord(load);
    fillFields(w.get(), kind, typed);

    press(w.get(), 2);

    const auto shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    // A duplicate changes nothing: the table, the typed text, edit mode and the key all stay as
    // they were.
    if (duplicate) {
        QCOMPARE(shown[0].text, messages[kind]);
        QCOMPARE(shown[0].icon, Msg::Icon::Exclamation);
        QCOMPARE(tableRows(f, kind), before);
        QCOMPARE(nameBox(w.get(), kind)->text(), typed);
        QCOMPARE(w->editMode(), load != 0);
        QCOMPARE(w->recordId(), load);
    } else {
        QCOMPARE(shown[0].text, QString("Saved Successfully."));
        // A new save takes key 3, one above the stored maximum of 2. The expected name turns
        // apostrophes into backquotes, then trims: loaded row 2 with "O'Neil" stores "O`Neil".
        const int key = load ? load : 3;
        const auto rows = tableRows(f, kind);
        QCOMPARE(rows.size(), load ? 2 : 3);
        // Rows are ordered by key 1..3, so rows[key - 1] is the saved one; the other rows are not
        // re-checked.
        QCOMPARE(rows[key - 1], savedRow(kind, key, QString(typed).replace('\'', '`').trimmed()));
    }
}

void TestListEditors::keysOneThenMaxPlusOne_data()
{
    QTest::addColumn<int>("kind");
    for (int kind = Cat; kind <= File; ++kind)
        QTest::newRow(kinds[kind].window) << kind;
}

// Expects the first key in an empty table to be 1 and the next to be one above the largest stored
// key. Here row 41 is inserted behind the window's back between the saves, so the second save must
// land on 42.
void TestListEditors::keysOneThenMaxPlusOne()
{
    QFETCH(int, kind);
    Fixture f;
    seedParents(f, kind);
    Fixture::setUser(UserId, "Save");
    auto w = openEditor(kind);
    QVERIFY(w);
    fillFields(w.get(), kind, "First");
    press(w.get(), 2);
    // Seeded under category 1 and sub-category 10 with a different name, so it cannot trip the
    // duplicate check.
    seedRow(f, kind, 41, "Forty-one");
    fillFields(w.get(), kind, "Next");
    press(w.get(), 2);
    QCOMPARE(f.takeTexts(), QStringList({"Saved Successfully.", "Saved Successfully."}));
    const auto rows = tableRows(f, kind);
    // Keys 1, 41 and 42, in that order, since tableRows sorts by key.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], savedRow(kind, 1, "First"));
    QCOMPARE(rows[2], savedRow(kind, 42, "Next"));
}

void TestListEditors::failedSave_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("failure");
    // 3 failure modes × 4 editors gives 12 rows.
    for (int kind = Cat; kind <= File; ++kind)
        for (const char *failure : {"insert refused", "update refused", "row removed"})
            QTest::addRow("%s: %s", kinds[kind].window, failure) << kind << QString(failure);
}

void TestListEditors::failedSave()
{
    QFETCH(int, kind);
    QFETCH(QString, failure);
    const Kind &k = kinds[kind];

    Fixture f;
    seedParents(f, kind);
    seedRow(f, kind, 5, "Stored");
    // "insert refused" saves a new record. The other two load row 5 first, so the save becomes an
    // update.
    const bool loaded = failure != "insert refused";
    if (failure != "row removed") {
        const QString event = loaded ? "UPDATE" : "INSERT";
        // Postgres needs a trigger function for the trigger to call, while SQLite raises straight
        // from the trigger body. Both fail the write with the same text, which the message must
        // contain.
        if (f.isPostgres()) {
            QVERIFY2(f.exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN RAISE EXCEPTION 'The disk refused the write'; END $$"),
                     qPrintable(f.lastError));
            QVERIFY2(f.exec(QString("CREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION refuse()")
                                .arg(event, k.table)),
                     qPrintable(f.lastError));
        } else {
            // A BEFORE trigger with RAISE(ABORT) makes SQLite reject the statement before any row
            // changes.
            QVERIFY2(f.exec(QString("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN "
                                    "SELECT RAISE(ABORT, 'The disk refused the write'); END")
                                .arg(event, k.table)),
                     qPrintable(f.lastError));
        }
    }
    Fixture::setUser(UserId, "Modify");
    auto w = openEditor(kind);
    QVERIFY(w);
    if (loaded)
        w->LoadRecord(5);
    // With the table emptied after the load, the update finds no row. No trigger is set up, so
    // only the Critical icon is checked, not the text.
    if (failure == "row removed")
        QVERIFY(f.exec(QString("DELETE FROM %1").arg(k.table)));
    // Taken after the delete, so in the "row removed" case it is empty, and the save must not
    // bring the row back.
    const auto before = tableRows(f, kind);
    fillFields(w.get(), kind, "Changed");

    press(w.get(), 2);

    const auto messages = f.takeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].icon, Msg::Icon::Critical);
    if (failure != "row removed")
        QVERIFY2(messages[0].text.contains("The disk refused the write"), qPrintable(messages[0].text));
    QCOMPARE(tableRows(f, kind), before);
    QCOMPARE(nameBox(w.get(), kind)->text(), QString("Changed"));
    // A failed save keeps the typed text and the mode, like a refusal.
    QCOMPARE(w->editMode(), loaded);
    // gConnection is expected to be null after the failed save, as after the loads in the cascade
    // test.
    QVERIFY(!gConnection);
}

void TestListEditors::childCategoryCascadeAndLoad()
{
    Fixture f;
    // 'beta' is lower case, and the expected order Alpha, beta, Gamma matches both key order and
    // case-insensitive name order.
    QVERIFY(f.exec("INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES "
                   "(1, 'Alpha', 1), (2, 'beta', 1), (3, 'Gamma', 1)"));
    QVERIFY(f.exec("INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES "
                   "(10, 1, 'Zeta', 1), (12, 1, 'eta', 1), (11, 2, 'Sub B', 1), (13, 3, 'Moved', 1)"));
    // Child 51 points at category 2 but sub-category 13, which belongs to category 3; child 52 is
    // under 3/13.
    QVERIFY(f.exec("INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) VALUES "
                   "(50, 1, 10, 'Kid', 1), (51, 2, 13, 'Orphan', 1), (52, 3, 13, 'Stray', 1)"));
    Fixture::setUser(UserId, "Modify");
    auto w = openEditor(ChildCat);
    QVERIFY(w);
    ClickComboBox *cat = combo(w.get(), "cboDocCategory");
    ClickComboBox *sub = combo(w.get(), "cboDocSubCategory");
    auto texts = [](QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };

    // Opened: every category, nothing chosen, no sub-categories yet.
    QCOMPARE(texts(cat), QStringList({"Alpha", "beta", "Gamma"}));
    QCOMPARE(cat->currentIndex(), -1);
    QCOMPARE(sub->count(), 0);

    // The sub-category box follows the category box.
    cat->setListIndex(0);
    // "eta" (key 12) comes before "Zeta" (key 10), so sub-categories are listed by name ignoring
    // case, not by key.
    QCOMPARE(texts(sub), QStringList({"eta", "Zeta"}));
    QCOMPARE(sub->currentIndex(), -1);
    cat->setListIndex(1);
    QCOMPARE(texts(sub), QStringList({"Sub B"}));
    cat->setListIndex(0);
    sub->setListIndex(1);
    // A category box that loses its selection leaves the sub-categories as they are.
    cat->setListIndex(-1);
    QCOMPARE(texts(sub), QStringList({"eta", "Zeta"}));
    QCOMPARE(sub->currentIndex(), 1);
    cat->setListIndex(0);
    sub->setListIndex(1);

    // Reset: no selection in either box; the sub-categories of the category
    // chosen last stay offered; a save asks for the category first.
    press(w.get(), 0);
    QCOMPARE(cat->currentIndex(), -1);
    QCOMPARE(sub->currentIndex(), -1);
    QCOMPARE(texts(sub), QStringList({"eta", "Zeta"}));
    nameBox(w.get(), ChildCat)->setText("New kid");
    press(w.get(), 2);
    // After a reset the offered sub-categories remain, but the category check still fires first.
    QCOMPARE(f.takeTexts(), QStringList{"Please specify Document Category."});

    // Loading selects the category (the cascade runs on its own connection
    // while the row is read), then the sub-category, then the name.
    w->LoadRecord(50);
    QCOMPARE(cat->currentText(), QString("Alpha"));
    QCOMPARE(texts(sub), QStringList({"eta", "Zeta"}));
    QCOMPARE(sub->currentText(), QString("Zeta"));
    QCOMPARE(nameBox(w.get(), ChildCat)->text(), QString("Kid"));
    QVERIFY(w->editMode());
    QCOMPARE(w->recordId(), 50);
    QVERIFY(f.takeMessages().isEmpty());

    // Its sub-category moves to another category: the child loads with the
    // sub-category unselected, and a save asks for it.
    QVERIFY(f.exec("UPDATE DocumentSubCategory SET CatID = 2 WHERE SubCatID = 10"));
    press(w.get(), 0);
    w->LoadRecord(50);
    QCOMPARE(cat->currentText(), QString("Alpha"));
    QCOMPARE(texts(sub), QStringList({"eta"}));
    QCOMPARE(sub->currentIndex(), -1);
    QCOMPARE(nameBox(w.get(), ChildCat)->text(), QString("Kid"));
    QVERIFY(f.takeMessages().isEmpty());
    const auto before = tableRows(f, ChildCat);
    press(w.get(), 2);
    QCOMPARE(f.takeTexts(), QStringList{"Please specify Document Sub-Category."});
    QCOMPARE(tableRows(f, ChildCat), before);

    // A sub-category that is not among its category's: loads quietly with
    // the sub-category unselected.
    QVERIFY(f.exec("UPDATE DocumentSubCategory SET CatID = 1 WHERE SubCatID = 13"));
    w->LoadRecord(51);
    QVERIFY(f.takeMessages().isEmpty());
    QCOMPARE(cat->currentText(), QString("beta"));
    QCOMPARE(texts(sub), QStringList({"Sub B", "Zeta"}));
    QCOMPARE(sub->currentIndex(), -1);
    QCOMPARE(w->recordId(), 51);
    // Loading leaves no global connection behind, even when the sub-category cannot be selected.
    QVERIFY(!gConnection);

    // A category left with no sub-categories at all: the box empties, and
    // the load goes on quietly to the name.
    w->LoadRecord(52);
    QVERIFY(f.takeMessages().isEmpty());
    QCOMPARE(cat->currentText(), QString("Gamma"));
    QCOMPARE(sub->count(), 0);
    QCOMPARE(sub->currentIndex(), -1);
    QCOMPARE(nameBox(w.get(), ChildCat)->text(), QString("Stray"));
    QVERIFY(w->editMode());
    QCOMPARE(w->recordId(), 52);
    QVERIFY(!gConnection);
    press(w.get(), 2);
    // With the sub-category box empty, a save stops at the sub-category check.
    QCOMPARE(f.takeTexts(), QStringList{"Please specify Document Sub-Category."});
}

void TestListEditors::captions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withRow");
    // Pairs flattened into one list, read two at a time in captions().
    QTest::addColumn<QStringList>("labels"); // label name, expected text, ...
    QTest::addColumn<QString>("title");

    // With no FieldCaptions row, the editors fall back to their built-in captions.
    QTest::newRow("cat, no row") << int(Cat) << false << QStringList{"lblDocCategory", "Document Category :"}
                                 << "Document Category";
    QTest::newRow("sub, no row") << int(SubCat) << false
                                 << QStringList{"lblDocCategory", "Document Category :", "lblDocSubCategory",
                                                "Document Sub-Category :"}
                                 << "Document Sub-Category";
    QTest::newRow("child, no row") << int(ChildCat) << false
                                   << QStringList{"lblDoccategory", "Document Category :", "lblDocSubCategory",
                                                  "Document Sub-Category :", "lblDocChildCategory",
                                                  "Document Child Category :"}
                                   << "Document Child Category";
    // Stored captions: DocCat "  <b>Group</b> ", DocSubCat "Sub`group", DocChildCat "".
    QTest::newRow("cat") << int(Cat) << true << QStringList{"lblDocCategory", "<b>Group</b> :"} << "<b>Group</b>";
    QTest::newRow("sub") << int(SubCat) << true
                         << QStringList{"lblDocCategory", "<b>Group</b> :", "lblDocSubCategory", "Sub`group :"}
                         << "Sub`group";
    QTest::newRow("child, empty caption")
        << int(ChildCat) << true
        << QStringList{"lblDoccategory", "<b>Group</b> :", "lblDocSubCategory", "Sub`group :", "lblDocChildCategory",
                       " :"}
        << "";
}

void TestListEditors::captions()
{
    QFETCH(int, kind);
    QFETCH(bool, withRow);
    QFETCH(QStringList, labels);
    QFETCH(QString, title);
    Fixture f;
    // Only the DocCat, DocSubCat and DocChildCat columns are checked; the other columns just fill
    // the row.
    if (withRow)
        QVERIFY(f.exec("INSERT INTO FieldCaptions (DocType, DocCat, DocSubCat, DocChildCat, DocTitle1, DocTitle2) "
                       "VALUES ('Type', '  <b>Group</b> ', 'Sub`group', '', 'T1', 'T2')"));
    auto w = openEditor(kind);
    QVERIFY(w);
    for (int i = 0; i < labels.size(); i += 2) {
        auto *label = control<QLabel>(w.get(), labels[i]);
        QVERIFY2(label, qPrintable(labels[i]));
        QCOMPARE(label->text(), labels[i + 1]);
        // Plain text makes "<b>Group</b>" show literally instead of being rendered as bold.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(w->windowTitle(), title);
    // Reading the captions must show no message, with or without the row.
    QVERIFY(f.takeMessages().isEmpty());
}

void TestListEditors::recordListsShowAllRowsByName()
{
    // Edit lists every row of the table by name, whatever the boxes hold.
    Fixture f;
    // Category 1 'one' has one sub-category and category 2 'Two' has two, so a list filtered by
    // the chosen category would show fewer than three entries.
    QVERIFY(f.exec("INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (1, 'one', 1), (2, 'Two', 1)"));
    QVERIFY(f.exec("INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES "
                   "(1, 2, 'charlie', 1), (2, 1, 'Alpha', 1), (3, 2, 'Bravo', 1)"));
    auto w = openEditor(SubCat);
    QVERIFY(w);
    // Category 'one' is chosen to show the list ignores it.
    combo(w.get(), "cboDocCategory")->setListIndex(0);
    auto *list = control<QListWidget>(w.get(), "lstSubCategory");
    // The list appears only once button 1 (Edit) is pressed.
    QVERIFY(list->isHidden());
    press(w.get(), 1);
    QVERIFY(!list->isHidden());
    QStringList names;
    QList<int> ids;
    for (int i = 0; i < list->count(); ++i) {
        names << list->item(i)->text();
        ids << list->item(i)->data(Qt::UserRole).toInt();
    }
    QCOMPARE(names, QStringList({"Alpha", "Bravo", "charlie"}));
    // Each entry keeps its key under Qt::UserRole, the value a double-click loads by.
    QCOMPARE(ids, QList<int>({2, 3, 1}));

    // A double-click with nothing selected does nothing; on an entry it loads it.
    list->setCurrentItem(nullptr);
    w->ListDblClick();
    QVERIFY(!w->editMode());
    // Row 2 is "charlie", key 1, under category 2. Loading it moves the category box from 'one' to
    // 'Two' and hides the list again.
    list->setCurrentRow(2);
    w->ListDblClick();
    QVERIFY(w->editMode());
    QCOMPARE(w->recordId(), 1);
    QCOMPARE(combo(w.get(), "cboDocCategory")->currentText(), QString("Two"));
    QCOMPARE(nameBox(w.get(), SubCat)->text(), QString("charlie"));
    QVERIFY(list->isHidden());
}

void TestListEditors::fileRegisterListAndLoad()
{
    Fixture f;
    Fixture::setUser(UserId, "Modify");
    auto w = openEditor(File);
    QVERIFY(w);
    auto *list = control<QTreeWidget>(w.get(), "lstFile");
    QVERIFY(list);

    // An empty register: an empty list, and a double-click does nothing.
    press(w.get(), 1);
    QVERIFY(!list->isHidden());
    QCOMPARE(list->topLevelItemCount(), 0);
    w->ListDblClick();
    QVERIFY(!w->editMode());

    // Particulars left empty are stored as an empty text.
    nameBox(w.get(), File)->setText(" B-2 ");
    press(w.get(), 2);
    QCOMPARE(f.takeTexts(), QStringList{"Saved Successfully."});
    // Both conditions pin the value to an empty string: a NULL would fail Particulars = ''.
    QCOMPARE(f.rows("SELECT FileNumber, Particulars FROM \"File\" WHERE Particulars = '' AND Particulars IS NOT NULL")
                 .size(),
             1);
    // Keys 7 and 3 are inserted directly beside the saved key 1, so listing order can be told
    // apart from key order.
    QVERIFY(f.exec("INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES "
                   "(7, 'a-10', 'Cabinet', 1), (3, 'A-1', 'Shelf', 1)"));

    // Rows in file-number order; the first, hidden column holds the FileID.
    press(w.get(), 1);
    QCOMPARE(list->columnCount(), 3);
    QVERIFY(list->isColumnHidden(0));
    QCOMPARE(list->headerItem()->text(1), QString("File number"));
    QCOMPARE(list->headerItem()->text(2), QString("Particulars"));
    QStringList shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        shown << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
    }
    // Ordered by file number ignoring case: "A-1", "a-10", "B-2". The hidden column's text is
    // still readable through text(0).
    QCOMPARE(shown, QStringList({"3|A-1|Shelf", "7|a-10|Cabinet", "1|B-2|"}));

    // The double-click loads the row its first column names.
    list->setCurrentItem(list->topLevelItem(1));
    w->ListDblClick();
    QVERIFY(list->isHidden());
    QVERIFY(w->editMode());
    QCOMPARE(w->recordId(), 7);
    QCOMPARE(nameBox(w.get(), File)->text(), QString("a-10"));
    QCOMPARE(control<QLineEdit>(w.get(), "txtParticulars")->text(), QString("Cabinet"));

    // Print List leaves the window as it was.
    control<QLineEdit>(w.get(), "txtParticulars")->setText("Unsaved");
    // Button 4 is Print List. It must neither reload nor reset the window, so the unsaved text and
    // edit mode survive.
    press(w.get(), 4);
    QVERIFY(w->editMode());
    QCOMPARE(control<QLineEdit>(w.get(), "txtParticulars")->text(), QString("Unsaved"));
    QVERIFY(!gConnection);
}

void TestListEditors::doubleClickBelowEntries_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("nameBox");
    QTest::addColumn<QString>("first"); // the first entry's name
    // The document-type window is included here but is absent from kinds, so this test names its
    // controls directly.
    QTest::newRow("frmDocType") << "frmDocType" << "lstType" << "txtDocType" << "Letter";
    QTest::newRow("frmDocCat") << "frmDocCat" << "lstCategory" << "txtDocCategory" << "Alpha";
    QTest::newRow("frmDocSubCat") << "frmDocSubCat" << "lstSubCategory" << "txtDocSubCat" << "Sub A";
    QTest::newRow("frmDocChildCat") << "frmDocChildCat" << "lstChildCategory" << "txtChildCat" << "Kid";
    QTest::newRow("frmFile") << "frmFile" << "lstFile" << "txtFileNo" << "F-1";
}

void TestListEditors::doubleClickBelowEntries()
{
    QFETCH(QString, window);
    QFETCH(QString, list);
    QFETCH(QString, nameBox);
    QFETCH(QString, first);

    Fixture f;
    // Seeding ChildCat parents gives two categories and two sub-categories. Together with the rows
    // below, every listed window has exactly two entries.
    seedParents(f, ChildCat);
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 1), (2, 'Memo', 1)"));
    seedRow(f, ChildCat, 5, "Kid");
    seedRow(f, ChildCat, 6, "Lad");
    seedRow(f, File, 5, "F-1");
    seedRow(f, File, 6, "F-2");
    // Held as a QWidget, so a window that is not an EditorWindow is still freed after the QVERIFY
    // below fails.
    std::unique_ptr<QWidget> w(CreateChildWindow(window));
    auto *editor = qobject_cast<EditorWindow *>(w.get());
    QVERIFY(editor);
    editor->show();
    // The window must be shown and exposed so that visualRect and the mouse events use real
    // geometry.
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    press(editor, 1);
    auto *view = control<QAbstractItemView>(editor, list);
    QVERIFY(view && view->isVisible());
    QAbstractItemModel *model = view->model();
    QCOMPARE(model->rowCount(), 2);
    // A point 10 pixels below the centre of the last row's last cell. It must lie inside the
    // viewport yet hit no entry, or the double-click would land on a row.
    const QRect last = view->visualRect(model->index(1, model->columnCount() - 1));
    const QPoint below(last.center().x(), last.bottom() + 10);
    QVERIFY(view->viewport()->rect().contains(below));
    QVERIFY(!view->indexAt(below).isValid());

    // Nothing selected: nothing loads.
    view->selectionModel()->clear();
    // With no selection, a double-click on empty space loads nothing and keeps the list open.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, below);
    QVERIFY(!editor->editMode());
    QVERIFY(view->isVisible());

    // The selected entry loads, wherever in the list the double-click falls.
    view->setCurrentIndex(model->index(0, model->columnCount() - 1));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, below);
    QVERIFY(editor->editMode());
    QCOMPARE(control<QLineEdit>(editor, nameBox)->text(), first);
    QVERIFY(!view->isVisible());
    QVERIFY(f.takeMessages().isEmpty());
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestListEditors)
#include "tst_listEditors.moc"

// The index entry window: validation, saving and loading, rights, the
// cascading classification boxes, captions and failed saves.
#include "common/Fixture.h"

#include "data/Rights.h"
#include "index/IndexListModel.h"
#include "index/frmIndexDocument.h"
#include "index/frmSearchDocument.h"
#include "platform/ClickComboBox.h"
#include "platform/Environment.h"
#include "platform/Settings.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <functional>

namespace {

// The fourteen columns in the order addRecord binds its values and allRecords returns them, so a
// row's index picks the column: 0 is IndexID, 7 Title1, 9 FilePath, 10 FileID and 13 UpdatedBy.
const QString kColumns = QStringLiteral(
    "IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, Title1, Title2, FilePath, "
    "FileID, Bookmark, Remarks, UpdatedBy");

// Two types, two categories with their sub- and child categories, two paper files.
void seedLists(Fixture &f)
{
    // Each child category names both its category and its sub-category. Statements (1) sits under
    // Finance/Bank (1/2), Returns (2) under Finance/Tax (1/1) and Plants (3) under Home/Garden
    // (2/3). Picking Finance then Bank therefore leaves Statements as the only child entry. Every
    // row binds UpdatedBy as the literal 1.
    const QList<QPair<QString, QVariantList>> rows = {
        {"INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, 1)", {1, "Letter"}},
        {"INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, 1)", {2, "Invoice"}},
        {"INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (?, ?, 1)", {1, "Finance"}},
        {"INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (?, ?, 1)", {2, "Home"}},
        {"INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (?, ?, ?, 1)", {1, 1, "Tax"}},
        {"INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (?, ?, ?, 1)", {2, 1, "Bank"}},
        {"INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (?, ?, ?, 1)", {3, 2, "Garden"}},
        {"INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) VALUES (?, ?, ?, ?, 1)", {1, 1, 2, "Statements"}},
        {"INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) VALUES (?, ?, ?, ?, 1)", {2, 1, 1, "Returns"}},
        {"INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) VALUES (?, ?, ?, ?, 1)", {3, 2, 3, "Plants"}},
        {"INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (?, ?, '', 1)", {1, "F-001"}},
        {"INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (?, ?, '', 1)", {2, "F-002"}},
    };
    // A failed insert stops this helper and reports the fixture's last error; the QtTest failure
    // is still recorded for the calling test.
    for (const auto &r : rows)
        QVERIFY2(f.exec(r.first, r.second), qPrintable(f.lastError));
}

// One stored index record, all fourteen columns given.
void addRecord(Fixture &f, const QVariantList &values)
{
    // The placeholders match kColumns one for one, so values must come in that column order:
    // identifier, document date, follow-up date, the four classification ids, two titles, path,
    // file id, bookmark, remarks and updater.
    QVERIFY2(f.exec("INSERT INTO Tavelin (" + kColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", values),
             qPrintable(f.lastError));
}

// Ordered by IndexID, so before-and-after snapshots of the table compare equal whenever nothing
// changed.
QList<QVariantList> allRecords(Fixture &f)
{
    return f.rows("SELECT " + kColumns + " FROM Tavelin ORDER BY IndexID");
}

// The window with its controls by name.
struct Form
{
    // Members are initialised in declaration order, so the window must stay first: every control
    // pointer below looks itself up in an already built window.
    frmIndexDocument w;
    // Finds a child of the window by its object name; the cascade, validation and captions tests
    // all rely on these exact names.
    template <typename T> T *get(const char *name) { return control<T>(&w, QString::fromLatin1(name)); }
    // The category box refills the sub-category box, which refills the child box; see the cascade
    // test for what each pick clears.
    ClickComboBox *type = get<ClickComboBox>("cboDocType");
    ClickComboBox *cat = get<ClickComboBox>("cboDocCategory");
    ClickComboBox *sub = get<ClickComboBox>("cboDocSubCategory");
    ClickComboBox *child = get<ClickComboBox>("cboDocChildCategory");
    // Holds the paper file numbers F-001 and F-002 from seedLists.
    ClickComboBox *file = get<ClickComboBox>("cboFile");
    QLineEdit *title1 = get<QLineEdit>("txtTitle1");
    QLineEdit *title2 = get<QLineEdit>("txtTitle2");
    QLineEdit *path = get<QLineEdit>("txtFilePath");
    QLineEdit *bookmark = get<QLineEdit>("txtBookmark");
    QPlainTextEdit *remarks = get<QPlainTextEdit>("txtRemarks");
    // Both date edits start at the environment's today, which roundTrip fixes to 2024-02-29.
    QDateEdit *docDate = get<QDateEdit>("dtpDocDate");
    QDateEdit *followUp = get<QDateEdit>("dtpFollowUp");
    // Hidden until the edit press fills and shows it; its first column holds the record identifier
    // and is hidden.
    QTableView *list = get<QTableView>("lstDocs");

    // Picks the entry as a user would (runs the box's Click handling).
    void pick(ClickComboBox *box, const QString &text)
    {
        // findText needs the exact entry text; a missing entry fails the test and names the text
        // looked for.
        const int i = box->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        // The cascade depends on this path: picking Finance is what fills the sub-category box
        // with Bank and Tax.
        box->setListIndex(i);
    }
    // Item texts in box order, so a comparison also checks the sort order of the list.
    QStringList entries(const QComboBox *box) const
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // The classification and paper file, and a path through Browse.
    void fillRequired(Fixture &f, const QString &filePath = "/docs/letter.pdf")
    {
        // The order matters: the sub-category box is empty until a category is picked, and the
        // child box until a sub-category is, so Bank before Finance would fail in findText.
        pick(type, "Letter");
        pick(cat, "Finance");
        pick(sub, "Bank");
        pick(child, "Statements");
        // The file name the fixture's dialog hands back on the next Browse press; an empty name
        // acts as a cancelled dialog, which leaves the path text as it was.
        f.nextOpenFile = filePath;
        // Button 4 is Browse; the validation table expects focus on cmd_4 when the path is
        // missing.
        press(&w, 4);
        // The paper file box does not take part in the cascade, so it can be picked at any point.
        pick(file, "F-002");
    }
    // Double-clicks the list row whose hidden first column holds id.
    void loadFromList(int id)
    {
        // The identifier is compared as text because the model shows it as text; ids 40000 and
        // 70000 have to match whole.
        auto *model = list->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString() == QString::number(id)) {
                // The current index goes on column 1 because column 0 is hidden; ListDblClick is
                // called directly instead of sending a mouse event.
                list->setCurrentIndex(model->index(r, 1));
                w.ListDblClick();
                return;
            }
        }
        // Reached when the list was not filled first; callers press button 1 before loading.
        QFAIL("record not in the list");
    }
};

// The exact text shown after a successful insert or update; the rights and longPath tables compare
// against it.
const QString kSaved = QStringLiteral("Saved Successfully.");

} // namespace

// Every slot builds its own fixture, seeds what it needs and creates a fresh window.
class TestIndexDocument : public QObject
{
    Q_OBJECT
private slots:
    void validation_data();
    void validation();
    void roundTrip();
    void loadLargeIdAndSaveUnchanged();
    void editResetsAndShowsListWithoutDatabase();
    void rights_data();
    void rights();
    void cascade();
    void staleSelections_data();
    void staleSelections();
    void captions_data();
    void captions();
    void failedSaves();
    void longPath_data();
    void longPath();
};

void TestIndexDocument::validation_data()
{
    // A row with filled = 3 runs the type, category and sub-category steps, so the child category
    // is the first gap.
    QTest::addColumn<int>("filled"); // how many of the six required fields are given, in order
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("nothing") << 0 << "Please specify Document Type." << "cboDocType";
    QTest::newRow("type") << 1 << "Please specify Document Category." << "cboDocCategory";
    QTest::newRow("category") << 2 << "Please specify Document Sub-Category." << "cboDocSubCategory";
    QTest::newRow("sub-category") << 3 << "Please specify Document Child Category." << "cboDocChildCategory";
    // With the path as the first gap, focus goes to the Browse button cmd_4 rather than to the
    // path box.
    QTest::newRow("child category") << 4 << "Please specify File path." << "cmd_4";
    // Everything but the paper file is given.
    QTest::newRow("file path") << 5 << "Please select File number." << "cboFile";
}

void TestIndexDocument::validation()
{
    QFETCH(int, filled);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Fixture f;
    seedLists(f);
    // Modify rights, so the rights check cannot be the reason a save is refused.
    Fixture::setUser(1, "Modify");
    Form form;
    // Titles, bookmark and remarks are never required.
    const QList<std::function<void()>> steps = {
        [&] { form.pick(form.type, "Letter"); },
        [&] { form.pick(form.cat, "Finance"); },
        [&] { form.pick(form.sub, "Bank"); },
        [&] { form.pick(form.child, "Statements"); },
        [&] { f.nextOpenFile = "/docs/a.pdf"; press(&form.w, 4); },
    };
    // Runs the first filled steps in order. The expected message names the first gap in the fixed
    // order type, category, sub-category, child category, path, paper file.
    for (int i = 0; i < filled; ++i)
        steps[i]();
    // Button 2 is Save.
    press(&form.w, 2);
    const auto shown = f.takeMessages();
    // Exactly one message: checking stops at the first missing field.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, message);
    QCOMPARE(shown.first().icon, Msg::Icon::Exclamation);
    QVERIFY(form.w.focusWidget());
    QCOMPARE(form.w.focusWidget()->objectName(), focus);
    // A refused save writes no row.
    QCOMPARE(f.scalar("SELECT count(*) FROM Tavelin").toInt(), 0);
    // A path of spaces only counts as missing.
    if (filled == 5) {
        // Only in the row where the path was given: it is replaced by spaces and the paper file is
        // picked, so the blank path is the only gap left and must still be rejected.
        form.path->setText("   ");
        form.pick(form.file, "F-001");
        press(&form.w, 2);
        QCOMPARE(f.takeTexts(), QStringList{"Please specify File path."});
    }
}

void TestIndexDocument::roundTrip()
{
    Fixture f;
    seedLists(f);
    // Save rights allow a new record; the updater column is later expected to hold 7.
    Fixture::setUser(7, "Save");
    // A leap day fixed as today lets the default dates, and the dates after the reset, be compared
    // exactly.
    Env::setToday(QDate(2024, 2, 29));
    Form form;
    QCOMPARE(form.docDate->date(), QDate(2024, 2, 29));
    QCOMPARE(form.followUp->date(), QDate(2024, 2, 29));

    // The path holds an apostrophe, double quotes, letters outside ASCII, a double space and an
    // upper-case extension, and comes back unchanged, unlike the titles, whose apostrophes become
    // backquotes.
    const QString path = "/srv/docs/O'Brien \"draft\" Ærøskøbing  notes.PDF";
    // Two hundred characters outside ASCII, stored and read back as they are.
    const QString longTitle(200, QChar(u'é'));
    form.fillRequired(f, path);
    // The dialog's filter offers both the lower-case and the upper-case pattern for each kind, for
    // example *.pdf *.PDF.
    QVERIFY(f.lastDialogFilter.contains("*.pdf *.PDF"));
    QVERIFY(f.lastDialogFilter.contains("*.docx *.DOCX"));
    // A cancelled dialog keeps the path.
    f.nextOpenFile.clear();
    // nextOpenFile was just cleared, so this Browse counts as cancelled.
    press(&form.w, 4);
    QCOMPARE(form.path->text(), path);

    form.docDate->setDate(QDate(2023, 12, 31));
    form.followUp->setDate(QDate(2024, 3, 1));
    // Stored as "O`Brien`s letter": the surrounding spaces are trimmed and each apostrophe is
    // stored as a backquote.
    form.title1->setText("  O'Brien's letter  ");
    form.title2->setText(longTitle);
    // SQL-like text goes in as data: only its apostrophe changes, and the table is still there for
    // the queries that follow.
    form.bookmark->setText("'); DROP TABLE Tavelin; --");
    // The line break and the no-break space are kept; only the apostrophe is replaced.
    form.remarks->setPlainText("first line\nsecond's line\u00a0end");
    press(&form.w, 2);
    QCOMPARE(f.takeTexts(), QStringList{kSaved});

    auto rows = allRecords(f);
    QCOMPARE(rows.size(), 1);
    const QVariantList r = rows.first();
    // The first identifier on an empty table is 1.
    QCOMPARE(r[0].toInt(), 1);
    QCOMPARE(r[1].toDate(), QDate(2023, 12, 31));
    QCOMPARE(r[2].toDate(), QDate(2024, 3, 1));
    // The date is read back as text to show that no time of day is stored with it.
    QCOMPARE(r[1].toString(), QString("2023-12-31")); // a whole day, no time of day
    // From seedLists: Letter 1, Finance 1, Bank 2, Statements 1.
    QCOMPARE((QList<int>{r[3].toInt(), r[4].toInt(), r[5].toInt(), r[6].toInt()}), (QList<int>{1, 1, 2, 1}));
    QCOMPARE(r[7].toString(), QString("O`Brien`s letter"));
    QCOMPARE(r[8].toString(), longTitle);
    QCOMPARE(r[9].toString(), path);
    // F-002 is paper file 2.
    QCOMPARE(r[10].toInt(), 2);
    QCOMPARE(r[11].toString(), QString("`); DROP TABLE Tavelin; --"));
    QCOMPARE(r[12].toString(), QString("first line\nsecond`s line\u00a0end"));
    // The updater is the user set at the start, not one taken from the form.
    QCOMPARE(r[13].toInt(), 7);

    // The window is ready for the next record.
    QVERIFY(!form.w.editMode());
    // After the save the window starts a new record: no record identifier, list hidden, texts and
    // boxes empty, dates back at today.
    QCOMPARE(form.w.recordId(), 0);
    QVERIFY(form.list->isHidden());
    for (QLineEdit *e : {form.title1, form.title2, form.path, form.bookmark})
        QVERIFY(e->text().isEmpty());
    QVERIFY(form.remarks->toPlainText().isEmpty());
    for (ClickComboBox *b : {form.type, form.cat, form.sub, form.child, form.file})
        QCOMPARE(b->currentIndex(), -1);
    QCOMPARE(form.docDate->date(), QDate(2024, 2, 29));
    QCOMPARE(form.followUp->date(), QDate(2024, 2, 29));

    // The next identifier is the largest plus one.
    addRecord(f, {40000, QDate(2020, 1, 1), QDate(2020, 1, 1), 1, 1, 2, 1, "", "", "/x", 1, "", "", 1});
    // The reset cleared every box, so the whole cascade is picked again before this save.
    form.fillRequired(f);
    press(&form.w, 2);
    QCOMPARE(f.takeTexts(), QStringList{kSaved});
    // The next identifier is the largest plus one (40000 + 1), not the row count plus one, which
    // would give 3.
    QCOMPARE(f.scalar("SELECT max(IndexID) FROM Tavelin").toInt(), 40001);
    // Empty titles, bookmark and remarks are stored as empty texts.
    QCOMPARE(f.rows("SELECT Title1, Title2, Bookmark, Remarks FROM Tavelin WHERE IndexID = 40001").first(),
             (QVariantList{"", "", "", ""}));

    // Loaded again, the texts show as stored.
    press(&form.w, 1);
    // Record 1 still holds the title saved above; it loads showing the stored backquotes, not
    // apostrophes.
    form.loadFromList(1);
    QCOMPARE(form.title1->text(), QString("O`Brien`s letter"));
    QCOMPARE(form.path->text(), path);
    // Loading a record shows no message.
    QVERIFY(f.messages.isEmpty());
}

void TestIndexDocument::loadLargeIdAndSaveUnchanged()
{
    Fixture f;
    seedLists(f);
    // Modify rights, so the unchanged save below is an update of record 70000.
    Fixture::setUser(5, "Modify");
    // Record 70000 uses the valid Invoice, Home, Garden, Plants chain and a Windows-style path
    // with backslashes, quotes and umlauts.
    addRecord(f, {3, QDate(2019, 5, 1), QDate(2019, 6, 1), 1, 1, 2, 1, "Old", "", "/old.pdf", 1, "", "", 5});
    addRecord(f, {70000, QDate(2023, 3, 14), QDate(1999, 12, 31), 2, 2, 3, 3, "It`s a title", "Second",
                  "C:\\Docs\\Ünïcode 'q' \"d\".xlsx", 2, "mark`d", "line one\nline `two`\u00a0end", 5});
    // The snapshot shows that saving an unchanged record writes back exactly the same values.
    const auto before = allRecords(f);
    Form form;

    press(&form.w, 1);
    QVERIFY(!form.list->isHidden());
    // The identifier column stays in the model but is hidden from view.
    QVERIFY(form.list->isColumnHidden(0));
    auto *model = form.list->model();
    QCOMPARE(model->rowCount(), 2);
    // Newest document date first; the hidden first column holds the identifier.
    QCOMPARE(model->index(0, 0).data().toString(), QString("70000"));
    // Row 0 is 70000 because its document date, 2023-03-14, is newer than 2019-05-01.
    QCOMPARE(model->index(0, 1).data().toString(), QString("It`s a title"));
    // The date follows IndexListModel::formatDate; the startsWith check pins the day first.
    QCOMPARE(model->index(0, 3).data().toString(), IndexListModel::formatDate(QDate(2023, 3, 14)));
    QVERIFY(model->index(0, 3).data().toString().startsWith("14/"));
    QCOMPARE(model->index(1, 0).data().toString(), QString("3"));
    // Column 4 carries the follow-up date under the header "Followup Date".
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QString("Followup Date"));

    // A double-click without a selected row does nothing.
    form.list->clearSelection();
    // With no row selected the double-click handler leaves the window out of edit mode.
    form.w.ListDblClick();
    QVERIFY(!form.w.editMode());

    // The load fills every control from the stored row and hides the list.
    form.loadFromList(70000);
    QVERIFY(f.messages.isEmpty());
    QVERIFY(form.w.editMode());
    QCOMPARE(form.w.recordId(), 70000);
    QVERIFY(form.list->isHidden());
    QCOMPARE(form.docDate->date(), QDate(2023, 3, 14));
    // A follow-up date earlier than the document date loads as stored.
    QCOMPARE(form.followUp->date(), QDate(1999, 12, 31));
    QCOMPARE(form.type->currentText(), QString("Invoice"));
    QCOMPARE(form.cat->currentText(), QString("Home"));
    QCOMPARE(form.sub->currentText(), QString("Garden"));
    QCOMPARE(form.child->currentText(), QString("Plants"));
    QCOMPARE(form.title1->text(), QString("It`s a title"));
    // A long title shows its start, not its end.
    QCOMPARE(form.title1->cursorPosition(), 0); // shows its beginning
    QCOMPARE(form.title2->text(), QString("Second"));
    QCOMPARE(form.path->text(), QString("C:\\Docs\\Ünïcode 'q' \"d\".xlsx"));
    QCOMPARE(form.file->currentText(), QString("F-002"));
    QCOMPARE(form.bookmark->text(), QString("mark`d"));
    // QTextDocument keeps paragraph breaks as U+2029 in toRawText, so the stored line break shows
    // as a new paragraph.
    QCOMPARE(form.remarks->document()->toRawText(), QString("line one\u2029line `two`\u00a0end"));

    // The backquotes stay backquotes on the way back, and the updater is again 5, so the row
    // equals the snapshot.
    press(&form.w, 2);
    QCOMPARE(f.takeTexts(), QStringList{kSaved});
    QCOMPARE(allRecords(f), before);
    QVERIFY(!form.w.editMode());
}

void TestIndexDocument::editResetsAndShowsListWithoutDatabase()
{
    Fixture f;
    seedLists(f);
    // No user is set in this test; it only loads the record and edits nothing.
    addRecord(f, {1, QDate(2022, 1, 1), QDate(2022, 1, 1), 1, 1, 2, 1, "Kept", "", "/a.pdf", 1, "", "", 1});
    Form form;
    press(&form.w, 1);
    QCOMPARE(form.list->model()->rowCount(), 1);
    form.loadFromList(1);
    QVERIFY(form.w.editMode());

    // The next press meets no database.
    f.breakDatabase();
    press(&form.w, 1);
    const auto shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, Msg::Icon::Exclamation);
    // The message starts with "Database not found !" and shows the exclamation icon.
    QVERIFY(shown.first().text.startsWith("Database not found !"));
    // The window left editing and the list is shown with its last rows.
    QVERIFY(!form.w.editMode());
    // Leaving edit mode clears the record identifier, the texts and the boxes.
    QCOMPARE(form.w.recordId(), 0);
    QVERIFY(form.title1->text().isEmpty());
    QCOMPARE(form.type->currentIndex(), -1);
    QVERIFY(!form.list->isHidden());
    // The list still shows the row read before the database failed.
    QCOMPARE(form.list->model()->rowCount(), 1);
}

void TestIndexDocument::rights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("message");
    // The two refusal texts: one without any rights, one for changing a stored record.
    const QString none = "You donot have rights to Save or Modify data.";
    const QString modify = "You donot have rights to Modify data.";
    // "User" rights allow neither a new record nor a change.
    QTest::newRow("User, new") << "User" << false << none;
    QTest::newRow("User, loaded") << "User" << true << none;
    // "Save" rights allow a new record but refuse a change to a loaded one.
    QTest::newRow("Save, new") << "Save" << false << kSaved;
    QTest::newRow("Save, loaded") << "Save" << true << modify;
    QTest::newRow("Modify, new") << "Modify" << false << kSaved;
    QTest::newRow("Modify, loaded") << "Modify" << true << kSaved;
    // Empty rights act like Save: new records go through, changes are refused.
    QTest::newRow("empty, new") << "" << false << kSaved;
    QTest::newRow("empty, loaded") << "" << true << modify;
}

void TestIndexDocument::rights()
{
    QFETCH(QString, rights);
    QFETCH(bool, loaded);
    QFETCH(QString, message);
    Fixture f;
    seedLists(f);
    // User 4 with the rights of the row; record 10 was last updated by user 1.
    Fixture::setUser(4, rights);
    addRecord(f, {10, QDate(2022, 1, 1), QDate(2022, 1, 1), 1, 1, 2, 1, "Stored", "", "/a.pdf", 1, "", "", 1});
    const auto before = allRecords(f);
    Form form;
    // A loaded record is saved as an update; otherwise the save inserts a new record.
    if (loaded) {
        press(&form.w, 1);
        form.loadFromList(10);
        QVERIFY(form.w.editMode());
    } else {
        form.fillRequired(f);
    }
    // The same title change in both cases, so a refusal can be seen by comparing the rows.
    form.title1->setText("Changed");
    press(&form.w, 2);
    const auto shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, message);
    const auto after = allRecords(f);
    // A refused save shows the exclamation icon, leaves every row as it was and keeps the typed
    // title.
    if (message != kSaved) {
        QCOMPARE(shown.first().icon, Msg::Icon::Exclamation);
        QCOMPARE(after, before);
        QCOMPARE(form.title1->text(), QString("Changed"));
    } else if (loaded) {
        // An update keeps one row, takes the new title and records the current user 4 as updater.
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first()[7].toString(), QString("Changed"));
        QCOMPARE(after.first()[13].toInt(), 4);
    } else {
        // A new record takes the largest identifier plus one: 10 + 1 = 11.
        QCOMPARE(after.size(), 2);
        QCOMPARE(after.last()[0].toInt(), 11);
    }
}

void TestIndexDocument::cascade()
{
    Fixture f;
    seedLists(f);
    Fixture::setUser(1, "Modify");
    Form form;
    // Sorted by name, so Invoice comes before Letter although Letter has the lower id.
    QCOMPARE(form.entries(form.type), (QStringList{"Invoice", "Letter"}));
    QCOMPARE(form.entries(form.file), (QStringList{"F-001", "F-002"}));
    // The sub-category and child boxes start empty; they fill only through the cascade.
    QVERIFY(form.sub->count() == 0 && form.child->count() == 0);

    form.pick(form.cat, "Finance");
    // Only Finance's sub-categories, sorted, and none selected.
    QCOMPARE(form.entries(form.sub), (QStringList{"Bank", "Tax"}));
    QCOMPARE(form.sub->currentIndex(), -1);
    form.pick(form.sub, "Bank");
    // Only the child categories of Bank, that is Statements alone.
    QCOMPARE(form.entries(form.child), QStringList{"Statements"});
    QCOMPARE(form.child->currentIndex(), -1);
    form.pick(form.child, "Statements");

    // Another category: new sub-categories, the child box keeps its entries and selection.
    form.pick(form.cat, "Home");
    // Changing the category refills the sub-category box with no selection; the child box keeps
    // Statements, which belongs to Finance.
    QCOMPARE(form.entries(form.sub), QStringList{"Garden"});
    QCOMPARE(form.sub->currentIndex(), -1);
    QCOMPARE(form.child->currentText(), QString("Statements"));
    form.pick(form.type, "Letter");
    f.nextOpenFile = "/a.pdf";
    press(&form.w, 4);
    form.pick(form.file, "F-001");
    press(&form.w, 2);
    // The sub-category gap is reported, since sub-categories are checked before child categories.
    QCOMPARE(f.takeTexts(), QStringList{"Please specify Document Sub-Category."});

    // Picking Garden refills the child box with Plants and clears the stale Statements.
    form.pick(form.sub, "Garden");
    QCOMPARE(form.entries(form.child), QStringList{"Plants"});
    QCOMPARE(form.child->currentIndex(), -1);
    QVERIFY(f.messages.isEmpty());
}

void TestIndexDocument::staleSelections_data()
{
    QTest::addColumn<int>("subCatId");
    QTest::addColumn<int>("childCatId");
    QTest::addColumn<QString>("subShown");
    QTest::addColumn<QString>("childShown");
    QTest::addColumn<QString>("message");
    // Category Finance (1) holds Tax (1) and Bank (2); Garden (3) belongs to Home.
    QTest::newRow("sub-category of another category") << 3 << 3 << "" << "" << "Please specify Document Sub-Category.";
    // Bank is valid, but child 2 (Returns) belongs to Tax, so only the child shows blank.
    QTest::newRow("child category moved") << 2 << 2 << "Bank" << "" << "Please specify Document Child Category.";
    // Sub-category 99 is not in the list and shows blank, yet child 1 still shows as Statements.
    QTest::newRow("sub-category removed") << 99 << 1 << "" << "Statements" << "Please specify Document Sub-Category.";
}

void TestIndexDocument::staleSelections()
{
    QFETCH(int, subCatId);
    QFETCH(int, childCatId);
    QFETCH(QString, subShown);
    QFETCH(QString, childShown);
    QFETCH(QString, message);
    Fixture f;
    seedLists(f);
    Fixture::setUser(1, "Modify");
    // The record keeps category 1 (Finance) and takes its sub-category and child from the row.
    addRecord(f, {5, QDate(2022, 1, 1), QDate(2022, 1, 1), 1, 1, subCatId, childCatId, "T", "", "/a.pdf", 1, "", "", 1});
    const auto before = allRecords(f);
    Form form;
    press(&form.w, 1);
    form.loadFromList(5);
    QVERIFY(form.w.editMode());
    QCOMPARE(form.cat->currentText(), QString("Finance"));
    QCOMPARE(form.sub->currentText(), subShown);
    QCOMPARE(form.child->currentText(), childShown);
    QCOMPARE(form.title1->text(), QString("T"));
    QCOMPARE(form.file->currentText(), QString("F-001"));
    // Loading stale ids shows no message; the save then stops at the first blank box.
    QVERIFY(f.messages.isEmpty());
    press(&form.w, 2);
    QCOMPARE(f.takeTexts(), QStringList{message});
    // The refused save leaves the stored row untouched.
    QCOMPARE(allRecords(f), before);
}

void TestIndexDocument::captions_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("labels");
    const QStringList builtIn = {"Document Type :", "Document Category :", "Document Sub-Category :",
                                 "Document Child Category :", "Document Title 1 :", "Document Title 2 :"};
    // The built-in captions end in " :".
    QTest::newRow("no row") << "none" << builtIn;
    // With the database working but no captions row, the settings keys are not used.
    QTest::newRow("no row, settings keys") << "none+keys" << builtIn;
    // Stored captions are trimmed, get " :" added and keep markup as plain text, so "<b>x</b>"
    // shows literally.
    QTest::newRow("row") << "row"
                         << QStringList{"Kind :", "Area :", "Part <b>x</b> :", "Piece :", "Subject :", "Sender :"};
    // An empty stored caption leaves just " :".
    QTest::newRow("empty caption") << "empty"
                                   << QStringList{"Kind :", " :", "Part :", "Piece :", "Subject :", "Sender :"};
    // A 500-character caption is shortened on screen; the tool tip holds it whole.
    QTest::newRow("long caption") << "long"
                                  << QStringList{QString(500, QChar(u'W')) + " :", "Area :", "Part :", "Piece :",
                                                 "Subject :", "Sender :"};
    // Without a database the type and category labels keep " :" but the two title labels show
    // without it.
    QTest::newRow("no database") << "nodb"
                                 << QStringList{"Document Type :", "Document Category :", "Document Sub-Category :",
                                                "Document Child Category :", "Document Title 1", "Document Title 2"};
    // Without a database the settings values are shown as written, with nothing added; the list
    // value for the third key reads back joined by ", ".
    QTest::newRow("no database, settings keys")
        << "nodb+keys" << QStringList{"K1", "K2 :", "K3, sort :", "K4", "K5", "K6"};
}

void TestIndexDocument::captions()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, labels);
    Fixture f;
    // The settings are written before the window is built, which is when it reads its captions.
    if (setup.endsWith("+keys")) {
        const QStringList keys = {"DocTypeCaption", "DocCatCaption", "DocSubCatCaption",
                                  "DocChildCatCaption", "DocTitle1Caption", "DocTitle2Caption"};
        // The third as a hand-written value with a comma reads back.
        const QVariantList values = {"K1", "K2 :", QStringList{"K3", "sort :"}, "K4", "K5", "K6"};
        // Each key goes under the Settings group.
        for (int i = 0; i < 6; ++i)
            AppSettings::setValue("Settings/" + keys[i], values[i]);
    }
    if (setup == "row")
        QVERIFY(f.exec("INSERT INTO FieldCaptions VALUES (?, ?, ?, ?, ?, ?)",
                       {"  Kind ", "Area", "Part <b>x</b>", "Piece", "Subject", "Sender  "}));
    if (setup == "empty")
        QVERIFY(f.exec("INSERT INTO FieldCaptions VALUES (?, ?, ?, ?, ?, ?)",
                       {"Kind", "", "Part", "Piece", "Subject", "Sender"}));
    if (setup == "long")
        QVERIFY(f.exec("INSERT INTO FieldCaptions VALUES (?, ?, ?, ?, ?, ?)",
                       {QString(500, QChar(u'W')), "Area", "Part", "Piece", "Subject", "Sender"}));
    // The database is broken before the window is built, so the caption lookup fails.
    if (setup.startsWith("nodb"))
        f.breakDatabase();
    Form form;
    QStringList shown;
    for (const char *name : {"lblDocType", "lblDocCategory", "lblDocSubCat", "lblDocChildCat", "lblTitle1", "lblTitle2"}) {
        auto *label = form.get<QLabel>(name);
        // Plain-text format is why stored markup appears as characters.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // A long caption is shortened; its tool tip holds it whole.
        shown << (label->toolTip().isEmpty() ? label->text() : label->toolTip());
        // Only the first label in the long case is shortened, ending in an ellipsis (U+2026);
        // every other label has no tool tip.
        if (setup == "long" && shown.size() == 1)
            QVERIFY(label->text().endsWith(QChar(0x2026)));
        else
            QCOMPARE(label->toolTip(), QString()); // shown whole
    }
    QCOMPARE(shown, labels);
    // However long the captions, the window fits a modest workspace.
    QVERIFY(form.w.minimumSizeHint().width() < 800);
    // The title is fixed and never taken from the captions.
    QCOMPARE(form.w.windowTitle(), QString("Index Document"));
}

void TestIndexDocument::failedSaves()
{
    Fixture f;
    seedLists(f);
    Fixture::setUser(2, "Modify");
    // The database refuses rows titled "refuse".
    if (f.isPostgres()) {
        // On PostgreSQL the refusal needs a trigger function and covers both insert and update.
        QVERIFY2(f.exec("CREATE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                        "IF NEW.Title1 = 'refuse' THEN RAISE EXCEPTION 'refused by trigger'; END IF; "
                        "RETURN NEW; END $$"),
                 qPrintable(f.lastError));
        QVERIFY2(f.exec("CREATE TRIGGER refuse_row BEFORE INSERT OR UPDATE ON Tavelin "
                        "FOR EACH ROW EXECUTE FUNCTION refuse_row()"),
                 qPrintable(f.lastError));
    } else {
        // On SQLite the trigger covers inserts only; this test's refused save is an insert.
        QVERIFY2(f.exec("CREATE TRIGGER refuse_row BEFORE INSERT ON Tavelin WHEN NEW.Title1 = 'refuse' "
                        "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END"),
                 qPrintable(f.lastError));
    }
    Form form;
    form.fillRequired(f);
    form.title1->setText("refuse");
    press(&form.w, 2);
    auto shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    // A database refusal shows the critical icon, unlike the exclamation used for checks, and
    // carries the database's own text.
    QCOMPARE(shown.first().icon, Msg::Icon::Critical);
    QVERIFY2(shown.first().text.contains("refused by trigger"), qPrintable(shown.first().text));
    QCOMPARE(f.scalar("SELECT count(*) FROM Tavelin").toInt(), 0);
    // The input is kept for another try, which takes a fresh identifier.
    QCOMPARE(form.title1->text(), QString("refuse"));
    // All the input survives the failure, the classification included.
    QCOMPARE(form.child->currentText(), QString("Statements"));
    QCOMPARE(form.path->text(), QString("/docs/letter.pdf"));
    // The failed attempt was a new record, so the window is not in edit mode.
    QVERIFY(!form.w.editMode());
    form.title1->setText("accepted");
    press(&form.w, 2);
    QCOMPARE(f.takeTexts(), QStringList{kSaved});
    // The second try still gets identifier 1: the failed insert took no identifier.
    QCOMPARE(f.rows("SELECT IndexID, Title1 FROM Tavelin").first(), (QVariantList{1, "accepted"}));

    // A record removed by another workstation while it was loaded: the
    // update is a failed save, and nothing is added.
    press(&form.w, 1);
    // Record 1 is loaded, then deleted behind the window's back.
    form.loadFromList(1);
    QVERIFY(f.exec("DELETE FROM Tavelin WHERE IndexID = 1"));
    form.title2->setText("changed");
    // The update reaches no row; the expected result is a critical message and no new row.
    press(&form.w, 2);
    shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, Msg::Icon::Critical);
    QCOMPARE(f.scalar("SELECT count(*) FROM Tavelin").toInt(), 0);
    // The window stays in edit mode and keeps the change for another try.
    QVERIFY(form.w.editMode());
    QCOMPARE(form.title2->text(), QString("changed"));
}

void TestIndexDocument::longPath_data()
{
    // Run only on PostgreSQL; SQLite never applies it.
    QTest::addColumn<QString>("alter"); // makes the database one of an earlier kind (PostgreSQL)
    QTest::addColumn<QString>("pgMessage"); // the save's message on PostgreSQL
    // A current database takes the long path.
    QTest::newRow("new database") << "" << kSaved;
    // Databases made when the path's column took 250 characters keep it.
    QTest::newRow("path column of 250 characters")
        << "ALTER TABLE Tavelin ALTER COLUMN FilePath TYPE VARCHAR(250)"
        << "File Path is too long for the database (at most 250 characters).";
}

// A path that the file dialog gives, longer than 250 characters, is stored
// whole on both databases, loads whole and reaches the printed search list
// whole. A database whose column still refuses it says so in plain words,
// naming the field, and stores nothing.
void TestIndexDocument::longPath()
{
    QFETCH(QString, alter);
    QFETCH(QString, pgMessage);
    Fixture f;
    seedLists(f);
    // Narrowing the column applies only on PostgreSQL; SQLite stores any length.
    if (f.isPostgres() && !alter.isEmpty())
        QVERIFY2(f.exec(alter), qPrintable(f.lastError));
    Fixture::setUser(1, "Modify");
    QString path = "/srv/shared/";
    // Segments are added until the path has at least 600 UTF-16 units; the U+1D11E character
    // counts as two.
    while (path.size() < 600)
        path += QString::fromUtf8("Verträge und Schriftwechsel \U0001D11E 2024/");
    path += "Mietvertrag.pdf";
    // SQLite always saves; PostgreSQL either saves or names the too-narrow column.
    const QString message = f.isPostgres() ? pgMessage : kSaved;

    Form form;
    form.fillRequired(f, path);
    form.title1->setText("Secret title");
    QCOMPARE(form.path->text(), path);
    press(&form.w, 2);
    const auto shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, message);
    // A refusal is critical, stores nothing and keeps the path in its box.
    if (message != kSaved) {
        QCOMPARE(shown[0].icon, Msg::Icon::Critical);
        QCOMPARE(f.scalar("SELECT count(*) FROM Tavelin").toInt(), 0);
        QCOMPARE(form.path->text(), path);
        return;
    }
    QCOMPARE(f.scalar("SELECT FilePath FROM Tavelin").toString(), path);

    // Loaded, and saved again unchanged.
    press(&form.w, 1);
    // The path loads whole, and saving it again unchanged still succeeds.
    form.loadFromList(1);
    QCOMPARE(form.path->text(), path);
    press(&form.w, 2);
    QCOMPARE(f.takeTexts(), QStringList{kSaved});
    QCOMPARE(f.scalar("SELECT FilePath FROM Tavelin").toString(), path);

    // A fresh search window with no criteria lists the record; button 2 prints it.
    frmSearchDocument search;
    press(&search, "cmdSearch");
    press(&search, "cmd_2");
    QCOMPARE(f.reports.size(), 1);
    // The report's path field holds the path whole.
    QCOMPARE(allTexts(f.reports[0], "txtFilePath"), QStringList{path});
    QVERIFY(f.messages.isEmpty());
}

QTEST_MAIN(TestIndexDocument)
#include "tst_frmIndexDocument.moc"

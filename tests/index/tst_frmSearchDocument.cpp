// The search window: the query builder over a small set of records, the
// pairing of the date pickers, opening a found document and printing the list.
#include "common/Fixture.h"

#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/SearchResultCopy.h"
#include "index/rptSearchReport.h"
#include "index/SearchResultModel.h"
#include "index/frmSearchDocument.h"
#include "platform/ClickComboBox.h"
#include "platform/Environment.h"
#include "platform/Launcher.h"
#include "platform/NullableDatePicker.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>
#include <QTableView>
#include <QtTest>

namespace {

// One row of Tavelin without the updater, which addRecord binds as 1; dates are ISO texts, all
// other texts UTF-8.
struct Record
{
    // Identifiers decide the order only where document dates are equal: records 1 and 6 share
    // 2010-03-07 and list as 1, 6.
    int id;
    const char *docDate, *followupDate;
    int type, cat, sub, child;
    const char *title1, *title2, *path;
    int file;
    const char *bookmark, *remarks;
};

// Texts as the index window stores them (an apostrophe as a backquote).
const Record kRecords[] = {
    {1, "2010-03-07", "2010-04-01", 1, 1, 1, 1, "Lease of the office", "Ground floor", "/d/lease.pdf", 1, "p. 3", "signed"},
    {2, "2009-12-31", "2010-01-15", 2, 2, 3, 3, "Tax return 2009", "Dr. Müller", "/d/tax.xlsx", 2, "", "refund 50%"},
    {3, "2010-01-01", "2010-02-01", 1, 1, 2, 2, "Owner`s consent", "ÄRGER im Büro", "/d/consent.doc", 1, "a_b", "back\\slash"},
    {4, "2010-12-31", "2011-01-10", 1, 2, 3, 3, "LEASE renewal", "", "/d/renew.jpg", 2, "axb", "100% done"},
    {5, "2011-06-15", "2011-06-15", 2, 1, 1, 1, "Invoice", "x", "/d/inv.png", 1, "", ""},
    {6, "2010-03-07", "2010-03-08", 1, 1, 1, 1, "Minutes", "", "/d/REPORT.PDF", 2, "", ""},
};

// Legal (1) holds Contracts (1, child Signed 1) and Leases (2, child Draft 2); Finance (2) holds
// Tax (3, child Returns 3). Paper files are F-12 (1) and F-7 (2).
void addClassification(Fixture &f)
{
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 1), (2, 'Invoice', 1)"));
    QVERIFY(f.exec("INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (1, 'Legal', 1), (2, 'Finance', 1)"));
    QVERIFY(f.exec("INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) "
                   "VALUES (1, 1, 'Contracts', 1), (2, 1, 'Leases', 1), (3, 2, 'Tax', 1)"));
    QVERIFY(f.exec("INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) "
                   "VALUES (1, 1, 1, 'Signed', 1), (2, 1, 2, 'Draft', 1), (3, 2, 3, 'Returns', 1)"));
    QVERIFY(f.exec("INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (1, 'F-12', '', 1), (2, 'F-7', '', 1)"));
}

// Returns the result instead of checking it, so each caller reports a failure in its own way.
bool addRecord(Fixture &f, const Record &r)
{
    // QDate::fromString turns an ISO text into a date; a malformed text would bind a null date.
    return f.exec("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, Title1, "
                  "Title2, FilePath, FileID, Bookmark, Remarks, UpdatedBy) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                  {r.id, QDate::fromString(r.docDate, Qt::ISODate), QDate::fromString(r.followupDate, Qt::ISODate),
                   r.type, r.cat, r.sub, r.child, QString::fromUtf8(r.title1), QString::fromUtf8(r.title2),
                   QString::fromUtf8(r.path), r.file, QString::fromUtf8(r.bookmark), QString::fromUtf8(r.remarks)});
}

void addRecords(Fixture &f)
{
    addClassification(f);
    // The six records go in after the classification they refer to.
    for (const Record &r : kRecords)
        QVERIFY2(addRecord(f, r), qPrintable(f.lastError));
}

// Runs "control=value" actions the way a user would: picks a combo entry by
// its text, types into a text box, sets a date picker (an empty value unticks it).
void act(QWidget &w, const QString &action)
{
    // The name is everything before the first '='.
    const QString name = action.section(QLatin1Char('='), 0, 0);
    // The value is everything after the first '=', so "txtTitle1=' OR 1=1 --\"" yields "' OR 1=1
    // --\"" with its later '=' kept.
    const QString value = action.section(QLatin1Char('='), 1);
    // Dispatched by prefix: cbo picks an entry, txt types, dtp sets a picker, "click" presses a
    // named button, and anything else fails the test.
    if (name.startsWith(QLatin1String("cbo"))) {
        auto *box = control<ClickComboBox>(&w, name);
        const int i = box->findText(value);
        QVERIFY2(i >= 0, qPrintable(action));
        // setListIndex runs the box's Click handling, so a category pick refills the sub-category
        // box just as in the window.
        box->setListIndex(i);
    } else if (name.startsWith(QLatin1String("txt"))) {
        control<QLineEdit>(&w, name)->setText(value);
    } else if (name.startsWith(QLatin1String("dtp"))) {
        auto *p = control<NullableDatePicker>(&w, name);
        // Clicking the check box toggles it, so the state is checked first; a second empty value
        // does not tick the picker again.
        if (value.isEmpty()) {
            if (p->hasDate())
                p->checkBox()->click();
        } else {
            // The picker is ticked before its date is set; ticking may put in a date of its own,
            // which the next line replaces.
            if (!p->hasDate())
                p->checkBox()->click();
            p->dateEdit()->setDate(QDate::fromString(value, Qt::ISODate));
        }
    } else if (name == QLatin1String("click")) {
        press(&w, value);
    } else {
        QFAIL(qPrintable(action));
    }
}

// Identifiers in the order the list shows them, read from the model's rows.
QList<int> listedIds(frmSearchDocument &w)
{
    QList<int> ids;
    const SearchResultRows &rows = w.resultModel()->rows();
    for (int i = 0; i < rows.size(); ++i)
        ids << rows.indexId(i);
    return ids;
}

// "-" for an unticked picker, otherwise the ISO date, so the pairing table can show both.
QString state(NullableDatePicker *p) { return p->hasDate() ? p->value().toString(Qt::ISODate) : QString("-"); }

} // namespace

class TestSearchDocument : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void search_data();
    void search();
    void oldDates_data();
    void oldDates();
    void listColumnsAndCount();
    void packedRows_data();
    void packedRows();
    void resultListFitsWindow();
    void missingPaperFileKeepsRowsRead();
    void pickerPairing_data();
    void pickerPairing();
    void openDocument_data();
    void openDocument();
    void doubleClickBelowRowsOpensTheSelected();
    void openDocumentWithRealProgram();
    void printWritesRowsInOrder();
    void twoWorkstationsPrint();
    void printLabels_data();
    void printLabels();
    void printFailureKeepsPreviousRows();
    void escClosesOpenListFirst();
};

void TestSearchDocument::initTestCase()
{
    // English with UK conventions gives the expected month names, such as "Jan" in "01/Jan/2010"
    // and "Mar" in "07-Mar-2010".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void TestSearchDocument::search_data()
{
    QTest::addColumn<bool>("captions");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("queryText");

    // Every record by document date: 2 (2009-12-31), 3 (2010-01-01), 1 and 6 (2010-03-07), 4
    // (2010-12-31), 5 (2011-06-15).
    const QList<int> all{2, 3, 1, 6, 4, 5};
    QTest::newRow("no criterion") << false << QStringList{} << all << "";
    // Texts of spaces only are no criterion, and the query text stays empty.
    QTest::newRow("blanks only") << false << QStringList{"txtTitle1=   ", "txtRemarks= "} << all << "";
    // An end date alone is no criterion.
    QTest::newRow("end picker only") << false << QStringList{"dtpDocTo=2010-01-01"} << all << "";
    // Setting the start copies it to the end, so this is a one-day range; when the line does not
    // begin with a type it starts with a blank.
    QTest::newRow("one-day range") << false << QStringList{"dtpDocFrom=2010-03-07"} << QList<int>{1, 6}
                                   << " Document date between : 07-Mar-2010 and 07-Mar-2010";
    // Both ends are inclusive: 3 on 1 January and 4 on 31 December are found.
    QTest::newRow("range both ends inclusive")
        << false << QStringList{"dtpDocFrom=2010-01-01", "dtpDocTo=2010-12-31"} << QList<int>{3, 1, 6, 4}
        << " Document date between : 01-Jan-2010 and 31-Dec-2010";
    // A reversed range is not swapped: it finds nothing, and the query text keeps the given order.
    QTest::newRow("end before start") << false << QStringList{"dtpDocFrom=2010-06-01", "dtpDocTo=2010-01-01"}
                                      << QList<int>{} << " Document date between : 01-Jun-2010 and 01-Jan-2010";
    // Follow-up dates of 2 (15 January) and 3 (1 February) sit on the two ends.
    QTest::newRow("follow-up range") << false << QStringList{"dtpFollowUpFrom=2010-01-15", "dtpFollowUpTo=2010-02-01"}
                                     << QList<int>{2, 3} << " Follow-up date between : 15-Jan-2010 and 01-Feb-2010";
    // Letter gives 1, 3, 4 and 6; " lease " trimmed and matched regardless of case keeps 1 and 4;
    // 2010 keeps both; F-12 drops 4, which is filed under F-7. No leading blank, since the line
    // starts with the type.
    QTest::newRow("the worked example")
        << false
        << QStringList{"cboDocType=Letter", "txtTitle1= lease ", "dtpDocFrom=2010-01-01", "dtpDocTo=2010-12-31",
                       "cboFileNo=F-12"}
        << QList<int>{1}
        << "Doc. Type : Letter Doc. Title 1 : lease Document date between : 01-Jan-2010 and 31-Dec-2010 File Number : F-12";
    // Finance is category 2, which holds records 2 and 4.
    QTest::newRow("category alone starts with a blank")
        << false << QStringList{"cboDocCategory=Finance"} << QList<int>{2, 4} << " Doc. Category : Finance";
    // Records 1, 5 and 6 share the Legal, Contracts, Signed chain; by date that is 1, 6, 5.
    QTest::newRow("full classification")
        << false << QStringList{"cboDocCategory=Legal", "cboDocSubCategory=Contracts", "cboDocChildCategory=Signed"}
        << QList<int>{1, 6, 5} << " Doc. Category : Legal Doc. Sub-Category : Contracts Doc. Child Category : Signed";
    // The category change refills the sub-category box unselected while the child box keeps
    // Signed; Finance with child 1 matches nothing, and the line names only the category and the
    // child.
    QTest::newRow("stale child category")
        << false
        << QStringList{"cboDocCategory=Legal", "cboDocSubCategory=Contracts", "cboDocChildCategory=Signed",
                       "cboDocCategory=Finance"}
        << QList<int>{} << " Doc. Category : Finance Doc. Child Category : Signed";
    // A typed apostrophe searches as a backquote, so "owner's" finds "Owner`s consent" while the
    // line shows what was typed.
    QTest::newRow("apostrophe finds the backquote")
        << false << QStringList{"txtTitle1=owner's"} << QList<int>{3} << " Doc. Title 1 : owner's";
    QTest::newRow("letter case, ASCII") << false << QStringList{"txtTitle1=lease"} << QList<int>{1, 4}
                                        << " Doc. Title 1 : lease";
    // Matching ignores case for letters outside ASCII too: "MÜLLER" finds "Müller" and "är" finds
    // "ÄRGER".
    QTest::newRow("letter case, umlaut upper") << false << QStringList{"txtTitle2=MÜLLER"} << QList<int>{2}
                                               << " Doc. Title 2 : MÜLLER";
    QTest::newRow("letter case, umlaut lower") << false << QStringList{"txtTitle2=är"} << QList<int>{3}
                                               << " Doc. Title 2 : är";
    // "d%e" matches "done" inside "100% done"; no other remark has an e after a d.
    QTest::newRow("percent is a wildcard") << false << QStringList{"txtRemarks=d%e"} << QList<int>{4}
                                           << " Remarks : d%e";
    // "_" stands for one character, so "a_b" matches both "a_b" and "axb".
    QTest::newRow("underscore is a wildcard") << false << QStringList{"txtBookmark=a_b"} << QList<int>{3, 4}
                                              << " Bookmark : a_b";
    // A backslash matches itself.
    QTest::newRow("backslash") << false << QStringList{"txtRemarks=back\\slash"} << QList<int>{3}
                               << " Remarks : back\\slash";
    // Quotes and SQL text are searched as text: nothing is found and no error is shown.
    QTest::newRow("quotes and SQL text") << false << QStringList{"txtTitle1=' OR 1=1 --\"", "txtBookmark=x')"}
                                         << QList<int>{} << " Doc. Title 1 : ' OR 1=1 --\" Bookmark : x')";
    // The line keeps a fixed order, type before paper file, whatever order the picks came in.
    // Letter on F-12 gives 3 (2010-01-01) then 1.
    QTest::newRow("type and paper file") << false << QStringList{"cboFileNo=F-12", "cboDocType=Letter"}
                                         << QList<int>{3, 1} << "Doc. Type : Letter File Number : F-12";
    // The stored captions are trimmed and get " :" added; the empty title-2 caption leaves ":
    // floor" in the line. Only record 1 is a Letter with "lease" and "floor".
    QTest::newRow("captions from FieldCaptions")
        << true << QStringList{"cboDocType=Letter", "txtTitle1=lease", "txtTitle2=floor"} << QList<int>{1}
        << "Owner`s kind : Letter Subject : lease : floor";
}

void TestSearchDocument::search()
{
    QFETCH(bool, captions);
    QFETCH(QStringList, actions);
    QFETCH(QList<int>, ids);
    QFETCH(QString, queryText);

    Fixture f;
    addRecords(f);
    if (captions)
        QVERIFY(f.exec("INSERT INTO FieldCaptions (DocType, DocCat, DocSubCat, DocChildCat, DocTitle1, DocTitle2) "
                       "VALUES ('Owner`s kind ', 'Group', 'Part', 'Leaf', ' Subject', '')"));
    frmSearchDocument w;
    if (captions) {
        // Label captions come from the stored row, trimmed and ending in " :".
        QCOMPARE(control<QLabel>(&w, "lblDocType")->text(), QString("Owner`s kind :"));
        QCOMPARE(control<QLabel>(&w, "lblTitle1")->text(), QString("Subject :"));
        QCOMPARE(control<QLabel>(&w, "lblTitle2")->text(), QString(" :"));
    } else {
        // Without a captions row the built-in short captions are used.
        QCOMPARE(control<QLabel>(&w, "lblDocChildCat")->text(), QString("Doc. Child Category :"));
    }
    for (const QString &a : actions)
        act(w, a);
    act(w, "click=cmdSearch");
    QCOMPARE(listedIds(w), ids);
    QCOMPARE(w.queryText(), queryText);
    // The count label tracks the number of rows found.
    QCOMPARE(control<QLabel>(&w, "lblNoOfRecords")->text(), QString("(%1 Record/s found)").arg(ids.size()));
    // No search in this table shows any message.
    QCOMPARE(f.takeTexts(), QStringList());
}

void TestSearchDocument::oldDates_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("shown"); // what dtpDocFrom shows
    // The document start alone copies itself to the end, so only record 7 on 0100-01-01 matches;
    // the picker shows a four-digit year.
    QTest::newRow("the first day") << QStringList{"dtpDocFrom=0100-01-01"} << QList<int>{7} << "01/Jan/0100";
    // Record 8's document date, 1700-05-01, lies inside the range.
    QTest::newRow("before 1752") << QStringList{"dtpDocFrom=1700-01-01", "dtpDocTo=1752-09-13"} << QList<int>{8}
                                 << "01/Jan/1700";
    // Record 7's follow-up (0100-01-02) and record 8's (1752-09-13, the inclusive end) both match.
    QTest::newRow("follow-up dates") << QStringList{"dtpFollowUpFrom=0100-01-01", "dtpFollowUpTo=1752-09-13"}
                                     << QList<int>{7, 8} << "";
}

// Records of any year the index window takes are found by their dates.
void TestSearchDocument::oldDates()
{
    QFETCH(QStringList, actions);
    QFETCH(QList<int>, ids);
    QFETCH(QString, shown);
    Fixture f;
    addRecords(f);
    // Copies of record 1 with only identifier and dates changed.
    Record old = kRecords[0];
    old.id = 7;
    old.docDate = "0100-01-01";
    old.followupDate = "0100-01-02";
    QVERIFY2(addRecord(f, old), qPrintable(f.lastError));
    old.id = 8;
    old.docDate = "1700-05-01";
    old.followupDate = "1752-09-13";
    QVERIFY2(addRecord(f, old), qPrintable(f.lastError));
    frmSearchDocument w;
    for (const QString &a : actions)
        act(w, a);
    // The follow-up row sets no document picker, so there is nothing to compare.
    if (!shown.isEmpty())
        QCOMPARE(control<NullableDatePicker>(&w, "dtpDocFrom")->dateEdit()->text(), shown);
    act(w, "click=cmdSearch");
    QCOMPARE(listedIds(w), ids);
    QCOMPARE(f.takeTexts(), QStringList());
}

void TestSearchDocument::listColumnsAndCount()
{
    Fixture f;
    addRecords(f);
    Env::setToday(QDate(2012, 2, 29));
    frmSearchDocument w;
    auto *list = control<QTableView>(&w, "lstList");
    // Column 0 (identifier) and column 8 (path) are hidden.
    QVERIFY(list->isColumnHidden(0));
    QVERIFY(list->isColumnHidden(8));
    QCOMPARE(list->toolTip(), QString("Double click a record to quickly view its contents"));
    // The cascade boxes start empty; the others hold their lists without a selection.
    QCOMPARE(control<ClickComboBox>(&w, "cboDocSubCategory")->count(), 0);
    // Two types loaded, none selected.
    QCOMPARE(control<ClickComboBox>(&w, "cboDocType")->count(), 2);
    QCOMPARE(control<ClickComboBox>(&w, "cboDocType")->currentIndex(), -1);

    // "owner" finds only record 3.
    act(w, "txtTitle1=owner");
    act(w, "click=cmdSearch");
    QStringList shown;
    for (int c = 0; c < 9; ++c)
        shown << w.resultModel()->text(0, c);
    // Column order: identifier, two titles, document and follow-up dates, bookmark, remarks, paper
    // file number, path.
    QCOMPARE(shown, (QStringList{"3", "Owner`s consent", "ÄRGER im Büro", "01/Jan/2010", "01/Feb/2010", "a_b",
                                 "back\\slash", "F-12", "/d/consent.doc"}));

    // Reset empties the criteria and the list, keeps the count; the pickers start from today.
    act(w, "dtpDocFrom=2010-01-01");
    // Button cmd_0 is Reset.
    act(w, "click=cmd_0");
    QCOMPARE(w.resultModel()->rowCount(), 0);
    QCOMPARE(w.queryText(), QString());
    QCOMPARE(control<QLineEdit>(&w, "txtTitle1")->text(), QString());
    // The count label still shows the count of the last search.
    QCOMPARE(control<QLabel>(&w, "lblNoOfRecords")->text(), QString("(1 Record/s found)"));
    auto *from = control<NullableDatePicker>(&w, "dtpDocFrom");
    QVERIFY(!from->hasDate());
    // Ticking after a reset starts from today, 2012-02-29 here.
    from->checkBox()->click();
    QCOMPARE(from->value(), QDate(2012, 2, 29));

    // A search without a connection keeps the rows and counts them.
    act(w, "click=cmd_0");
    act(w, "click=cmdSearch");
    // All six records come back.
    QCOMPARE(w.resultModel()->rowCount(), 6);
    // So does a search whose statement fails, with its error.
    QVERIFY2(f.exec("ALTER TABLE \"File\" RENAME COLUMN FileNumber TO FileNumberAway"), qPrintable(f.lastError));
    // The renamed column makes the statement fail: one critical message, while the six rows and
    // their count stay.
    act(w, "click=cmdSearch");
    const QList<RecordedMessage> failed = f.takeMessages();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0].icon, Msg::Icon::Critical);
    QCOMPARE(w.resultModel()->rowCount(), 6);
    QCOMPARE(control<QLabel>(&w, "lblNoOfRecords")->text(), QString("(6 Record/s found)"));
    // The column is renamed back; the connection is broken next.
    QVERIFY2(f.exec("ALTER TABLE \"File\" RENAME COLUMN FileNumberAway TO FileNumber"), qPrintable(f.lastError));
    f.breakDatabase();
    act(w, "click=cmdSearch");
    // With no database, one message, and the list and count stay.
    QCOMPARE(f.takeMessages().size(), 1);
    QCOMPARE(w.resultModel()->rowCount(), 6);
    QCOMPARE(control<QLabel>(&w, "lblNoOfRecords")->text(), QString("(6 Record/s found)"));
    act(w, "click=cmd_0");
    // After a reset the list is already empty, so the failed search leaves a count of 0.
    act(w, "click=cmdSearch");
    QCOMPARE(f.takeMessages().size(), 1);
    QCOMPARE(control<QLabel>(&w, "lblNoOfRecords")->text(), QString("(0 Record/s found)"));
}

void TestSearchDocument::resultListFitsWindow()
{
    Fixture f;
    addRecords(f);
    Record wide = kRecords[0];
    wide.id = 7;
    // Texts too long for their columns, one of them holding markup.
    wide.title1 = "A title far longer than any column of the result list could ever show in one line";
    wide.bookmark = "<b>marked</b> and likewise far too long to be shown whole in its narrow column";
    QVERIFY(addRecord(f, wide));
    frmSearchDocument w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *list = control<QTableView>(&w, "lstList");

    // Every visible column lies inside the list, without a side scroll bar.
    auto fits = [&] {
        // ColFileNo is the last column shown, the path being hidden, so its right edge marks the
        // width the list needs.
        const int right = list->columnViewportPosition(SearchResultModel::ColFileNo)
                          + list->columnWidth(SearchResultModel::ColFileNo);
        // It fits when that edge lies inside the viewport and the horizontal scroll bar has no
        // range.
        return right <= list->viewport()->width() && list->horizontalScrollBar()->maximum() == 0;
    };
    QVERIFY(fits());
    act(w, "click=cmdSearch");
    QCOMPARE(w.resultModel()->rowCount(), 7);
    QVERIFY(fits());
    // Widening the window by 300 pixels must still leave no side scroll bar.
    w.resize(w.width() + 300, w.height());
    QVERIFY(fits());

    // A shortened text shows whole, as plain text, in its tool tip; a text
    // that fits leaves the list's own tool tip.
    const int row = int(listedIds(w).indexOf(7));
    // Sends a tool-tip help event to the centre of the cell and returns the text QToolTip then
    // holds.
    auto tipAt = [&](int column) {
        const QRect cell = list->visualRect(w.resultModel()->index(row, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::text();
    };
    // The whole text comes back as plain text; convertFromPlainText escapes "<b>" so it is not
    // read as markup.
    QCOMPARE(tipAt(SearchResultModel::ColTitle1), Qt::convertFromPlainText(wide.title1));
    QCOMPARE(tipAt(SearchResultModel::ColBookmark), Qt::convertFromPlainText(wide.bookmark));
    // A date fits its column, so the list's own tool tip shows instead.
    QCOMPARE(tipAt(SearchResultModel::ColDocDate), list->toolTip());
}

void TestSearchDocument::packedRows_data()
{
    QTest::addColumn<QString>("text");
    // An empty text has to come back empty.
    QTest::newRow("empty") << QString();
    QTest::newRow("other scripts") << QString::fromUtf8("\u00c4RGER \U0001F4C4 \u4e2d\u6587");
    // Lengths that take two and three bytes to write, and texts larger than
    // the blocks the rows are kept in.
    for (int n : {130, 17000, 600000})
        QTest::newRow(qPrintable(QString("%1 characters").arg(n))) << QString(n, QChar(0x00fc));
}

void TestSearchDocument::packedRows()
{
    QFETCH(QString, text);
    SearchResultRows rows;
    // Four rows; the last one uses the largest int identifier and a null document date.
    for (int i = 0; i < 4; ++i) {
        SearchResultRow r;
        r.indexId = i == 3 ? 2147483647 : i + 1;
        r.docDate = i == 3 ? QDate() : QDate(2010, 1, i + 1);
        // Follow-up dates start at 1 January of year 1.
        r.followupDate = QDate(1, 1, 1).addDays(i);
        r.title1 = text + QString::number(i);
        r.title2 = QString::number(i) + text;
        r.bookmark = text;
        r.remarks = QString();
        r.fileNumber = QStringLiteral("F-%1").arg(i);
        r.filePath = QStringLiteral("/d/") + text;
        rows.append(r);
    }
    SearchResultModel model;
    // The rows are moved into the model, then read back through rows() and text().
    model.setRows(std::move(rows));
    QCOMPARE(model.rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const SearchResultRow r = model.rows().at(i);
        QCOMPARE(r.indexId, i == 3 ? 2147483647 : i + 1);
        QCOMPARE(r.docDate, i == 3 ? QDate() : QDate(2010, 1, i + 1));
        QCOMPARE(r.followupDate, QDate(1, 1, 1).addDays(i));
        QCOMPARE(r.title1, text + QString::number(i));
        QCOMPARE(r.title2, QString::number(i) + text);
        QCOMPARE(r.bookmark, text);
        QCOMPARE(r.remarks, QString());
        QCOMPARE(model.text(i, SearchResultModel::ColFileNo), QStringLiteral("F-%1").arg(i));
        QCOMPARE(model.text(i, SearchResultModel::ColFilePath), QStringLiteral("/d/") + text);
    }
    QCOMPARE(model.text(0, SearchResultModel::ColDocDate), QStringLiteral("01/Jan/2010"));
    // A null date shows as empty text.
    QCOMPARE(model.text(3, SearchResultModel::ColDocDate), QString());
}

void TestSearchDocument::missingPaperFileKeepsRowsRead()
{
    Fixture f;
    addRecords(f);
    Record orphan = kRecords[0];
    orphan.id = 7;
    orphan.docDate = "2010-06-01";
    // Its date, 2010-06-01, sorts it between 6 and 4.
    orphan.file = 99; // no such paper file
    QVERIFY(addRecord(f, orphan));
    frmSearchDocument w;
    act(w, "click=cmdSearch");
    // Rows before the one that cannot be shown stay listed.
    QCOMPARE(listedIds(w), (QList<int>{2, 3, 1, 6}));
    // Rows read before it stay listed, along with this message.
    QCOMPARE(f.takeTexts(), QStringList{"Invalid use of Null"});
    // The count matches the four rows shown.
    QCOMPARE(control<QLabel>(&w, "lblNoOfRecords")->text(), QString("(4 Record/s found)"));
}

void TestSearchDocument::pickerPairing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("document dates") << "dtpDocFrom" << "dtpDocTo";
    QTest::newRow("follow-up dates") << "dtpFollowUpFrom" << "dtpFollowUpTo";
}

void TestSearchDocument::pickerPairing()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    // As the note below says, this fixture has no database, so the window's loading shows a
    // message.
    Fixture f(false);
    Env::setToday(QDate(2012, 2, 29));
    frmSearchDocument w;
    f.takeMessages(); // no database: the loading's message
    auto *s = control<NullableDatePicker>(&w, start);
    auto *e = control<NullableDatePicker>(&w, end);
    // The other pair of pickers must stay unticked through every step.
    QStringList other = {"dtpDocFrom", "dtpDocTo", "dtpFollowUpFrom", "dtpFollowUpTo"};
    other.removeAll(start);
    other.removeAll(end);

    struct Step { QString action; QString start, end; };
    const Step steps[] = {
        {"", "-", "-"},
        {start + "=2010-05-01", "2010-05-01", "2010-05-01"}, // a start copies itself to the end
        {end + "=2010-06-01", "2010-05-01", "2010-06-01"},
        {end + "=", "2010-05-01", "2010-05-01"},               // an end cleared takes the start
        {start + "=2010-07-01", "2010-07-01", "2010-07-01"},
        {start + "=", "-", "-"},                               // unticking the start unticks the end
        {"tick " + end, "-", "2010-07-01"},                    // the end alone
        {end + "=2011-01-02", "-", "2011-01-02"},
        {end + "=", "-", "-"},
        {"tick " + end, "-", "2012-02-29"},                    // after Reset ticking starts from today
    };
    // "tick" steps click the check box directly; the others go through act.
    for (const Step &step : steps) {
        if (step.action.startsWith("tick ")) {
            // The today date marks the step that presses Reset first. Before the reset, ticking
            // the end alone brought back its last date, 2010-07-01; after it, ticking gives today.
            if (step.end == "2012-02-29")
                act(w, "click=cmd_0");
            control<NullableDatePicker>(&w, step.action.mid(5))->checkBox()->click();
        } else if (!step.action.isEmpty()) {
            act(w, step.action);
        }
        QCOMPARE(state(s), step.start);
        QCOMPARE(state(e), step.end);
        // Unticked means the other pair never follows this one.
        for (const QString &o : other)
            QCOMPARE(state(control<NullableDatePicker>(&w, o)), QString("-"));
    }
}

void TestSearchDocument::openDocument_data()
{
    QTest::addColumn<QString>("path");
    // Extensions go by their text regardless of case: pdf to PDF; doc and docx to Word; xls and
    // xlsx to Excel; gif, bmp, jpg and png to Image. jpeg, tif and no extension start nothing.
    QTest::addColumn<QString>("kind");    // the setting used, empty: nothing starts
    QTest::addColumn<QString>("setting"); // "ok", "empty", "missing", "plain file", "fails"
    QTest::addColumn<QString>("message");

    const QString notFound = "Program executable not found.\nPlease verify path under Settings.";
    QTest::newRow("pdf") << "/d/report.pdf" << "PDF" << "ok" << "";
    QTest::newRow("upper-case PDF") << "/d/REPORT.PDF" << "PDF" << "ok" << "";
    QTest::newRow("doc") << "/d/a.doc" << "Word" << "ok" << "";
    QTest::newRow("docx") << "/d/letter.docx" << "Word" << "ok" << "";
    QTest::newRow("xls") << "/d/s.xls" << "Excel" << "ok" << "";
    QTest::newRow("xlsx") << "/d/s.Xlsx" << "Excel" << "ok" << "";
    QTest::newRow("gif") << "/d/p.gif" << "Image" << "ok" << "";
    QTest::newRow("bmp") << "/d/p.bmp" << "Image" << "ok" << "";
    QTest::newRow("jpg") << "/d/p.JPG" << "Image" << "ok" << "";
    QTest::newRow("png") << "/d/p.png" << "Image" << "ok" << "";
    QTest::newRow("jpeg") << "/d/p.jpeg" << "" << "ok" << "";
    QTest::newRow("tif") << "/d/p.tif" << "" << "ok" << "";
    QTest::newRow("no ending") << "/d/README" << "" << "ok" << "";
    // Even a path that is just "pdf" goes to the PDF viewer, as "./pdf".
    QTest::newRow("short path") << "pdf" << "PDF" << "ok" << "";
    // Names that look like options go as "./-rf.pdf", so the viewer never reads them as options.
    QTest::newRow("name like an option") << "-rf.pdf" << "PDF" << "ok" << "";
    QTest::newRow("relative path") << "docs/-v.pdf" << "PDF" << "ok" << "";
    QTest::newRow("absolute path, name like an option") << "/d/-rf.pdf" << "PDF" << "ok" << "";
    // An empty, missing or non-executable program all give the same message and start nothing.
    QTest::newRow("empty setting") << "/d/report.pdf" << "" << "empty" << notFound;
    QTest::newRow("missing program") << "/d/report.pdf" << "" << "missing" << notFound;
    QTest::newRow("not executable") << "/d/report.pdf" << "" << "plain file" << notFound;
    // A failing start shows the system's text instead.
    QTest::newRow("start fails") << "/d/report.pdf" << "" << "fails"
                                 << "The system cannot find the file specified.";
}

void TestSearchDocument::openDocument()
{
    QFETCH(QString, path);
    QFETCH(QString, kind);
    QFETCH(QString, setting);
    QFETCH(QString, message);

    Fixture f;
    addClassification(f);
    Record r = kRecords[0];
    const QByteArray p = path.toUtf8();
    r.path = p.constData();
    QVERIFY(addRecord(f, r));

    // One viewer script is copied once for each of the four settings keys, as viewer-Word,
    // viewer-PDF and so on.
    QString program = f.folder() + "/viewer";
    QFile exe(program);
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.write("#!/bin/sh\n");
    exe.close();
    // For "plain file" the script never gets its execute permission.
    if (setting != "plain file")
        QVERIFY(exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const char *key : {"Word", "Image", "Excel", "PDF"}) {
        QString value = program + "-" + key;
        QFile::copy(program, value);
        // "empty" clears each setting; "missing" points to a file that does not exist.
        if (setting == "empty")
            value.clear();
        else if (setting == "missing")
            value = f.folder() + "/no-such-viewer";
        AppSettings::setValue(QString("Settings/") + key, value);
    }
    // The fixture's launcher reports failure only for the "fails" row.
    f.launchSucceeds = setting != "fails";

    frmSearchDocument w;
    // Nothing listed: nothing happens.
    w.lstList_DblClick();
    // Without a selection the double-click still does nothing.
    act(w, "click=cmdSearch");
    // Nothing selected: nothing happens.
    w.lstList_DblClick();
    QVERIFY(f.launches.isEmpty());
    control<QTableView>(&w, "lstList")->selectRow(0);
    w.lstList_DblClick();

    // Nothing starts for an unknown extension or a rejected setting; a failing start still counts
    // as one attempt.
    if (kind.isEmpty() && setting != "fails") {
        QVERIFY(f.launches.isEmpty());
    } else {
        QCOMPARE(f.launches.size(), 1);
        if (!kind.isEmpty())
            QCOMPARE(f.launches[0].program, program + "-" + kind);
        // A relative path goes as "./path": never an option of the viewer.
        QCOMPARE(f.launches[0].arguments, QStringList{path.startsWith('/') ? path : "./" + path});
    }
    const QList<RecordedMessage> shown = f.takeMessages();
    // A message shows only for a bad setting or a failed start, always with the critical icon.
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    }
}

void TestSearchDocument::doubleClickBelowRowsOpensTheSelected()
{
    Fixture f;
    addClassification(f);
    QVERIFY(addRecord(f, kRecords[0]));
    const QString program = f.folder() + "/viewer";
    QFile exe(program);
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.write("#!/bin/sh\n");
    exe.close();
    QVERIFY(exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const char *key : {"Word", "Image", "Excel", "PDF"})
        AppSettings::setValue(QString("Settings/") + key, program);

    frmSearchDocument w;
    w.show();
    act(w, "click=cmdSearch");
    auto *list = control<QTableView>(&w, "lstList");
    // A point 10 pixels below the only row, still inside the viewport, so the double-click lands
    // on no row.
    const QRect last = list->visualRect(list->model()->index(0, 1));
    const QPoint below(last.center().x(), last.bottom() + 10);
    QVERIFY(list->viewport()->rect().contains(below));
    // Nothing selected: nothing opens.
    list->clearSelection();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
    QVERIFY(f.launches.isEmpty());
    list->selectRow(0);
    // With row 0 selected, the same double-click below the rows opens that row's document.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(f.launches.size(), 1);
    QCOMPARE(f.launches[0].arguments, QStringList{QString::fromUtf8(kRecords[0].path)});
}

void TestSearchDocument::openDocumentWithRealProgram()
{
    Fixture f;
    addClassification(f);
    // Quotes, apostrophes, spaces, umlauts and "$HOME" must reach the viewer as one argument,
    // unchanged by any shell.
    const QString path = QString::fromUtf8("/tmp/My \"quoted\" files/O'Brien's Bericht über Ärger $HOME.pdf");
    Record r = kRecords[0];
    const QByteArray p = path.toUtf8();
    r.path = p.constData();
    QVERIFY(addRecord(f, r));

    const QString out = f.folder() + "/args.txt";
    const QString script = f.folder() + "/view er.sh";
    QFile s(script);
    QVERIFY(s.open(QIODevice::WriteOnly));
    // The script writes the argument count and each argument to a temporary file, then renames it,
    // so the file appears complete.
    s.write(QString("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(out).toUtf8());
    s.close();
    QVERIFY(s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    AppSettings::setValue("Settings/PDF", script);

    frmSearchDocument w;
    act(w, "click=cmdSearch");
    control<QTableView>(&w, "lstList")->selectRow(0);
    // An empty handler puts back the real launcher.
    Launcher::setHandler({}); // the real launcher
    w.lstList_DblClick();
    QCOMPARE(f.takeTexts(), QStringList());
    // The viewer runs as a separate process, so its output is awaited for up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QFile result(out);
    QVERIFY(result.open(QIODevice::ReadOnly));
    // "1" then the path: exactly one argument.
    QCOMPARE(QString::fromUtf8(result.readAll()), "1\n" + path + "\n");
}

void TestSearchDocument::printWritesRowsInOrder()
{
    Fixture f;
    addClassification(f);
    // More rows than one insert statement carries, dates out of key order.
    QVERIFY(f.exec("INSERT INTO PrintSearchResult (Title1, Title2, DocDate, FollowUpDate, Bookmark, Remarks, "
                   "FileNumber, FilePath) VALUES ('old', '', '', '', '', '', '', '')"));
    // 205 records, inserted in one transaction (BEGIN IMMEDIATE on SQLite).
    const int n = 205;
    QVERIFY(f.exec(f.isPostgres() ? "BEGIN" : "BEGIN IMMEDIATE"));
    for (int i = 1; i <= n; ++i) {
        Record r = kRecords[i % 6];
        r.id = i;
        // 37 and 205 share no factor, so (i * 37) % 205 gives each day from 0 to 204 exactly once.
        // Record 205 gets day 0, 2000-01-01, and lists first.
        const QByteArray day = QDate(2000, 1, 1).addDays((i * 37) % n).toString(Qt::ISODate).toLatin1();
        r.docDate = day.constData();
        QVERIFY(addRecord(f, r));
    }
    QVERIFY(f.exec("COMMIT"));
    // Texts with the characters that a copy of rows has to carry whole.
    QVERIFY(f.exec("UPDATE Tavelin SET Remarks = ?, Bookmark = ? WHERE IndexID = 2",
                   {QString::fromUtf8("tab\there\nnext line\r\nback\\slash \\N \u00e9\U0001F4C4"), "\\."}));

    frmSearchDocument w;
    QStringList labels;
    int shows = 0;
    // The report is captured instead of shown; returning true stands for a report that opened.
    w.setReportShower([&](const QString &q, const QString &t1, const QString &t2) {
        ++shows;
        labels = {q, t1, t2};
        return true;
    });
    act(w, "click=cmdSearch");
    QCOMPARE(w.resultModel()->rowCount(), n);
    // Meanwhile another workstation adds a record that would come first and
    // changes a listed one: the print copies the list as it stands.
    Record added = kRecords[0];
    added.id = n + 1;
    // Its 1999 date would list first, yet the print holds only the rows on screen.
    added.docDate = "1999-01-01";
    QVERIFY(addRecord(f, added));
    QVERIFY(f.exec("UPDATE Tavelin SET Title1 = 'changed' WHERE IndexID = 1"));
    // Criteria changed after the search: the query line follows them, the rows stay those listed.
    act(w, "txtRemarks=nothing like this");
    // Button cmd_2 prints.
    act(w, "click=cmd_2");
    QCOMPARE(f.takeTexts(), QStringList());
    QCOMPARE(shows, 1);
    // The query line follows the criteria at print time; the title labels are the built-in
    // captions.
    QCOMPARE(labels, (QStringList{"Remarks : nothing like this", "Doc. Title 1 /", "Doc. Title 2 "}));

    // The rows this run copied, read back with its own key in list order.
    const QList<QVariantList> rows = f.rows(SearchResultCopy::ReportQuery(), {SearchResultCopy::runKey()});
    QCOMPARE(rows.size(), n);
    // Another print's row stays.
    QCOMPARE(f.scalar("SELECT count(*) FROM PrintSearchResult WHERE Title1 = 'old'").toInt(), 1);
    SearchResultModel *m = w.resultModel();
    for (int i = 0; i < n; ++i) {
        QStringList expected, got;
        for (int c = 1; c <= 8; ++c) {
            // Model columns 1 to 8 match copy columns 0 to 7.
            expected << m->text(i, c);
            got << rows[i][c - 1].toString();
        }
        QCOMPARE(got, expected);
    }
    // The first copied row is the one dated 2000-01-01, stored in the list's date format.
    QCOMPARE(rows[0][2].toString(), QString("01/Jan/2000"));
}

// Two workstations print at once: each report shows its own rows, also when
// the other's print commits between this print's copy and its report.
void TestSearchDocument::twoWorkstationsPrint()
{
    Fixture f;
    addRecords(f);
    // A print of another workstation long ago, and one of a moment ago.
    const QString stale = f.isPostgres() ? "now() - interval '2 days'" : "datetime('now', '-2 days')";
    // A print two days old under another key, which the next print removes.
    QVERIFY(f.exec("INSERT INTO PrintSearchResult (PrintKey, PrintedAt, Title1) VALUES ('gone', " + stale + ", 'old print')"));
    // A fresh print under another key, which stays.
    QVERIFY(f.exec("INSERT INTO PrintSearchResult (PrintKey, Title1) VALUES ('recent', 'recent print')"));

    DbConnection other;
    QString error;
    // A second connection stands for another workstation.
    QVERIFY2(other.open(DbSettings::load(), &error), qPrintable(error));
    const auto otherPrint = [&](const QString &title) {
        // Writes two rows under "other workstation" titled the given text plus the row number.
        QVERIFY2(SearchResultCopy::Write(other, "other workstation", 2,
                                         [&](int row, int column) {
                                             return column == SearchResultCopy::Title1 ? title + QString::number(row)
                                                                                       : QString();
                                         },
                                         &error),
                 qPrintable(error));
    };
    otherPrint("theirs A");

    frmSearchDocument w;
    w.setReportShower([&](const QString &q, const QString &t1, const QString &t2) {
        // Called inside the shower, so the other print commits after this print's copy and before
        // its report reads it.
        otherPrint("theirs B"); // commits between this print's copy and its report
        return ShowSearchReport(q, t1, t2);
    });
    // Invoice lists records 2 and 5; Letter later lists 3, 1, 6 and 4.
    act(w, "cboDocType=Invoice");
    act(w, "click=cmdSearch");
    act(w, "click=cmd_2");
    act(w, "cboDocType=Letter");
    act(w, "click=cmdSearch");
    act(w, "click=cmd_2");
    QCOMPARE(f.takeTexts(), QStringList());
    QCOMPARE(f.reports.size(), 2);
    // Each report shows only its own rows.
    QCOMPARE(allTexts(f.reports[0], "txtTitle1"), (QStringList{"Tax return 2009", "Invoice"}));
    QCOMPARE(allTexts(f.reports[1], "txtTitle1"),
             (QStringList{"Owner`s consent", "Lease of the office", "Minutes", "LEASE renewal"}));

    // Each print replaced only its own earlier rows; the old print is gone.
    const auto titles = [&](const QString &key) {
        QStringList out;
        for (const QVariantList &row : f.rows(SearchResultCopy::ReportQuery(), {key}))
            out << row[0].toString();
        return out;
    };
    // The second print replaced the first's two rows with its four.
    QCOMPARE(titles(SearchResultCopy::runKey()).size(), 4);
    // Their second print replaced their first.
    QCOMPARE(titles("other workstation"), (QStringList{"theirs B0", "theirs B1"}));
    QCOMPARE(titles("recent"), QStringList{"recent print"});
    QCOMPARE(titles("gone"), QStringList());
}

void TestSearchDocument::printLabels_data()
{
    // "-" means no captions row is inserted.
    QTest::addColumn<QString>("title1Caption"); // "-": no captions row
    QTest::addColumn<QString>("title2Caption");
    QTest::addColumn<QStringList>("actions");
    // The captions end in " :"; the second label keeps the blank before the colon.
    QTest::addColumn<QStringList>("labels");

    // With no criterion the query line reads "All Records".
    QTest::newRow("all records") << "-" << "" << QStringList{}
                                 << QStringList{"All Records", "Doc. Title 1 /", "Doc. Title 2 "};
    QTest::newRow("blanks are no criterion") << "-" << "" << QStringList{"txtTitle2=  "}
                                             << QStringList{"All Records", "Doc. Title 1 /", "Doc. Title 2 "};
    // The caption " Note " is trimmed before the blank is added.
    QTest::newRow("stored captions") << "Subject" << " Note " << QStringList{"cboDocType=Letter"}
                                     << QStringList{"Owner`s kind : Letter", "Subject /", "Note "};
    // An empty title-1 caption leaves "/"; the category caption "Group" names the criterion.
    QTest::newRow("empty caption") << "" << "X" << QStringList{"cboDocCategory=Legal"}
                                   << QStringList{"Group : Legal", "/", "X "};
    // Captions too long for the window are shortened on screen only.
    QTest::newRow("long captions print whole")
        << "Correspondence Reference Number" << "Second Correspondence Reference" << QStringList{"txtTitle1=lease"}
        << QStringList{"Correspondence Reference Number : lease", "Correspondence Reference Number /",
                       "Second Correspondence Reference "};
}

void TestSearchDocument::printLabels()
{
    QFETCH(QString, title1Caption);
    QFETCH(QString, title2Caption);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, labels);

    Fixture f;
    addRecords(f);
    if (title1Caption != "-")
        QVERIFY(f.exec("INSERT INTO FieldCaptions (DocType, DocCat, DocSubCat, DocChildCat, DocTitle1, DocTitle2) "
                       "VALUES ('Owner`s kind', 'Group', 'Part', 'Leaf', ?, ?)",
                       {title1Caption, title2Caption}));
    frmSearchDocument w;
    QStringList got;
    w.setReportShower([&](const QString &q, const QString &t1, const QString &t2) {
        got = {q, t1, t2};
        return true;
    });
    // Criteria set after the search change only the query line, not the printed rows.
    act(w, "click=cmdSearch");
    for (const QString &a : actions)
        act(w, a);
    act(w, "click=cmd_2");
    QCOMPARE(got, labels);
    // A caption over 25 characters, such as the 31-character one above, is shortened on screen
    // with an ellipsis.
    if (title1Caption.size() > 25)
        QVERIFY2(control<QLabel>(&w, "lblTitle1")->text().endsWith(QChar(0x2026)),
                 qPrintable(control<QLabel>(&w, "lblTitle1")->text()));
}

void TestSearchDocument::printFailureKeepsPreviousRows()
{
    Fixture f;
    addRecords(f);
    // Rows of an earlier print that a failed print must leave in place.
    QVERIFY(f.exec("INSERT INTO PrintSearchResult (Title1, Title2, DocDate, FollowUpDate, Bookmark, Remarks, "
                   "FileNumber, FilePath) VALUES ('kept 1', '', '', '', '', '', '', ''), ('kept 2', '', '', '', '', '', '', '')"));
    if (f.isPostgres()) {
        QVERIFY(f.exec("CREATE FUNCTION refuse_minutes() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "IF NEW.Title1 = 'Minutes' THEN RAISE EXCEPTION 'no minutes here'; END IF; RETURN NEW; END $$"));
        // Record 6, "Minutes", is among the listed rows, so the copy fails part way.
        QVERIFY(f.exec("CREATE TRIGGER refuse BEFORE INSERT ON PrintSearchResult FOR EACH ROW EXECUTE FUNCTION refuse_minutes()"));
    } else {
        QVERIFY(f.exec("CREATE TRIGGER refuse BEFORE INSERT ON PrintSearchResult WHEN NEW.Title1 = 'Minutes' "
                       "BEGIN SELECT RAISE(ABORT, 'no minutes here'); END"));
    }
    frmSearchDocument w;
    int shows = 0;
    // Counts report shows; it must stay at 0 here.
    w.setReportShower([&](const QString &, const QString &, const QString &) { return ++shows > 0; });

    // An empty list prints nothing.
    act(w, "click=cmd_2");
    // Printing an empty list neither shows a report nor a message.
    QCOMPARE(shows, 0);
    QVERIFY(f.messages.isEmpty());

    act(w, "click=cmdSearch");
    act(w, "click=cmd_2");
    // A failed copy opens no report.
    QCOMPARE(shows, 0);
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.contains("no minutes here"), qPrintable(shown[0].text));
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    // Only the two earlier rows remain: the rows copied before the refusal were not kept.
    QCOMPARE(f.rows("SELECT Title1 FROM PrintSearchResult ORDER BY SeqNo").size(), 2);
    QCOMPARE(f.scalar("SELECT Title1 FROM PrintSearchResult ORDER BY SeqNo").toString(), QString("kept 1"));
    // No global connection is left open after the failure.
    QVERIFY(!gConnection);
}

void TestSearchDocument::escClosesOpenListFirst()
{
    Fixture f;
    addRecords(f);
    frmSearchDocument w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *title = control<QLineEdit>(&w, "txtTitle1");
    title->setText("unsaved");
    auto *combo = control<ClickComboBox>(&w, "cboDocType");
    // Escape on an open list closes only the list: the window stays and the typed text is kept.
    QVERIFY(escapeOpenList(combo));
    QVERIFY(w.isVisible());
    QCOMPARE(title->text(), QString("unsaved"));
    QTest::keyClick(combo, Qt::Key_Escape);
    // A second Escape, with no list open, closes the window.
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(TestSearchDocument)
#include "tst_frmSearchDocument.moc"

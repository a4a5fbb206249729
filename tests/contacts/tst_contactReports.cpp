// The internet references list, the contact list and the two letterheads,
// read as laid out through the preview seam: order, colours, growing and
// one-line fields, page texts, empty tables, and printing from the windows.
#include "common/Fixture.h"

#include "app/ChildWindow.h"
#include "contacts/RptContactList.h"
#include "contacts/RptInternetRef.h"
#include "contacts/RptLetterHead.h"
#include "contacts/frmPersonal.h"
#include "data/TavelinDE.h"
#include "platform/ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

// Adds one row to the References table with UpdatedBy fixed at 1. If the insert fails, QVERIFY2
// records the failure with the fixture's last error and returns from this helper only, so the
// calling test keeps running.
void addRef(Fixture &f, int id, const QString &name, const QString &particulars, const QString &link)
{
    QVERIFY2(f.exec("INSERT INTO \"References\" (RefID, RefName, Particulars, OnlineLink, UpdatedBy) "
                    "VALUES (?, ?, ?, ?, 1)",
                    {id, name, particulars, link}),
             qPrintable(f.lastError));
}

// Adds one row to Contacts with a fixed address, cell and fax. E-mail and remarks default to empty
// and the phone to "555 0100", so a test names only the columns it is about.
void addContact(Fixture &f, int id, const QString &name, const QString &email = QString(""),
                const QString &remarks = QString(""), const QString &phone = QString("555 0100"))
{
    QVERIFY2(f.exec("INSERT INTO Contacts (ContactID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, Remarks, "
                    "UpdatedBy) VALUES (?, ?, 'Street 1', 'Town', 'Land', ?, '0170', '555 0199', ?, ?, 1)",
                    {id, name, phone, email, remarks}),
             qPrintable(f.lastError));
}

// Returns the first line item on the page with this name, or nullptr when there is none. Some
// callers use the result without checking it first, so those tests need the named rule on every
// page they read.
const Report::LineItem *lineNamed(const Report::Page &page, const QString &name)
{
    for (const Report::LineItem &l : page.lines)
        if (l.name == name)
            return &l;
    return nullptr;
}

// The items so named on all pages, in order (copies: pages are made when asked for).
QList<Report::TextItem> itemsNamed(const Report::LaidOut &r, const QString &name)
{
    QList<Report::TextItem> out;
    for (const Report::Page &p : r.pages)
        for (const Report::TextItem &t : p.texts)
            if (t.name == name)
                out << t;
    return out;
}

} // namespace

// QtTest runs these private slots in declared order. It calls cleanup after each one, and after
// each data row of the data-driven ones.
class TestContactReports : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void internetReferences();
    void contactList();
    void longRemarksGoOnOverPages();
    void emptyTables_data();
    void emptyTables();
    void printListFromTheWindow_data();
    void printListFromTheWindow();
    void letterheads_data();
    void letterheads();
    void letterheadsPrintEveryFieldWhole_data();
    void letterheadsPrintEveryFieldWhole();
    void letterheadsPrintTheStoredDetails();
    void letterheadPreviews();
};

// Clears the preview handler, releases TavelinDE and closes any open previews, so that no report,
// window or handler carries over into the next test.
void TestContactReports::cleanup()
{
    ReportPreview::setHandler({});
    TavelinDE::release();
    closeReportPreviews();
}

// Four references with awkward names, plus 80 filler rows to push the list over at least two
// pages, check the sort, the colours, growing and clipped fields, and the page furniture repeated
// on each page.
void TestContactReports::internetReferences()
{
    Fixture f;
    addRef(f, 1, "beta", "first line\nsecond line\nthird line", "http://beta.example.org/");
    addRef(f, 2, "Alpha", "", QString("http://alpha.example.org/") + QString(300, QChar('a')));
    // Markup in a name, in particulars and in a link must print as literal characters, not as
    // formatting.
    addRef(f, 3, "<b>x</b>", "<i>plain</i>", "http://x.example.org/?a=<b>");
    addRef(f, 4, "O`Neill", "typed with an apostrophe", "http://oneill.example.org/");
    // The expected order fits a case-insensitive sort on the name: '<' sorts before letters,
    // "Alpha" before "beta", and "O`Neill" before "Ref".
    QStringList expected{"<b>x</b>", "Alpha", "beta", "O`Neill"};
    // The rows are inserted in reverse, e.g. i = 0 gives id 10 named "Ref 79". The report must
    // still list them ascending, so it sorts rather than keeping insert order. Zero padding makes
    // string order match number order.
    for (int i = 0; i < 80; ++i) {
        addRef(f, 10 + i, QString("Ref %1").arg(79 - i, 2, 10, QChar('0')), "p", "http://r.example.org/");
    }
    for (int i = 0; i < 80; ++i)
        expected << QString("Ref %1").arg(i, 2, 10, QChar('0'));

    ShowInternetRefList();
    QCOMPARE(f.reports.size(), 1);
    const Report::LaidOut &r = f.reports[0];
    QCOMPARE(r.name, QString("RptInternetRef"));
    QCOMPARE(r.caption, QString("Internet References"));
    QVERIFY(r.maximized);
    QCOMPARE(allTexts(r, "txtRefName"), expected);
    // The particulars follow the same order as the names: the markup row, Alpha's empty text,
    // beta's three lines, then O`Neill.
    QCOMPARE(allTexts(r, "txtParticulars").mid(0, 4),
             (QStringList{"<i>plain</i>", "", "first line\nsecond line\nthird line", "typed with an apostrophe"}));

    // Name in dark red, link in blue on the name's line; particulars below
    // the name, growing to their lines; the link cut to one line.
    const auto names = itemsNamed(r, "txtRefName");
    const auto particulars = itemsNamed(r, "txtParticulars");
    const auto links = itemsNamed(r, "txtOnlineLink");
    // Index 2 is "beta", the reference with three lines of particulars. Index 1 is Alpha, with the
    // 300-character link, and index 3 is O`Neill.
    QCOMPARE(names[2].color, QColor(128, 0, 0));
    QCOMPARE(links[2].color, QColor(0, 0, 255));
    // The link shares the name's top edge and starts to the right of the name's box, so the two
    // sit on one line.
    QCOMPARE(links[2].rect.top(), names[2].rect.top());
    QVERIFY(links[2].rect.left() > names[2].rect.right());
    QVERIFY(particulars[2].rect.top() >= names[2].rect.bottom());
    QCOMPARE(particulars[2].lines, (QStringList{"first line", "second line", "third line"}));
    QCOMPARE(particulars[2].font.pointSizeF(), 9.0);
    QCOMPARE(names[2].font.pointSizeF(), 9.75);
    // The next reference starts below the grown particulars.
    QVERIFY(names[3].rect.top() >= particulars[2].rect.bottom());
    // Alpha's link is drawn as one clipped line, while the item still holds the whole text of the
    // link.
    QCOMPARE(links[1].lines.size(), 1);
    QVERIFY(links[1].clip);
    QCOMPARE(links[1].text, QString("http://alpha.example.org/") + QString(300, QChar('a')));

    // The page count n is what each page's "p of n" text must show, e.g. "2 of 3" on the second of
    // three pages.
    const int n = int(r.pages.size());
    QVERIFY(n >= 2);
    for (int p = 0; p < n; ++p) {
        const Report::Page &page = r.pages[p];
        QCOMPARE(page.textsOf("lblTitle"), QStringList{"Internet References List"});
        QCOMPARE(page.find("lblTitle")->font.pointSizeF(), 11.25);
        QVERIFY(page.find("lblTitle")->font.bold());
        QCOMPARE(page.textsOf("Label1"), QStringList{"Reference Name & Particulars"});
        QCOMPARE(page.textsOf("Label2"), QStringList{"Online Link"});
        QVERIFY(page.find("Label2")->font.bold());
        QCOMPARE(page.textsOf("lblPages"), QStringList{QString("%1 of %2").arg(p + 1).arg(n)});
        QCOMPARE(page.find("lblPages")->align, Qt::AlignRight);
        // Line1 lies above the column headings and Line2 below them, and the first detail starts
        // at or below Line2. Line3 lies above the page number.
        const qreal above = lineNamed(page, "Line1")->line.y1(), below = lineNamed(page, "Line2")->line.y1();
        QVERIFY(above < page.find("Label1")->rect.top() && page.find("Label1")->rect.bottom() <= below);
        QVERIFY(below <= page.find("txtRefName")->rect.top());
        QVERIFY(lineNamed(page, "Line3")->line.y1() < page.find("lblPages")->rect.top());
    }
    // Laying out the report must leave nothing in f.messages.
    QVERIFY(f.messages.isEmpty());
}

// Three contacts that grow or clip, plus 40 filler rows, check the sort, growing names, e-mails
// and remarks, the clipped phone, the headings and the grey rule closing each contact.
void TestContactReports::contactList()
{
    Fixture f;
    const QString longEmail = "someone.with.a.very.long.address@department.example-organisation.org";
    addContact(f, 1, "zed", "z@example.org", "first\nsecond\nthird\nfourth\nfifth\nsixth");
    addContact(f, 2, "A name long enough to need more than one line in its column", longEmail);
    // Sixty nines give a phone number far wider than its column, to test the one-line cut.
    addContact(f, 3, "<b>bold</b>", "", "", QString(60, QChar('9')));
    for (int i = 0; i < 40; ++i)
        addContact(f, 10 + i, QString("Contact %1").arg(i, 2, 10, QChar('0')));

    ShowContactList();
    QCOMPARE(f.reports.size(), 1);
    const Report::LaidOut &r = f.reports[0];
    QCOMPARE(r.name, QString("RptContactList"));
    QCOMPARE(r.caption, QString("Important Contact List"));
    QVERIFY(r.maximized);
    const QStringList names = allTexts(r, "txtFullName");
    // 43 = the 3 special contacts + the 40 "Contact nn" rows. "<b>bold</b>" sorts first and "zed"
    // last.
    QCOMPARE(names.size(), 43);
    QCOMPARE(names.mid(0, 2), (QStringList{"<b>bold</b>", "A name long enough to need more than one line in its column"}));
    QCOMPARE(names.last(), QString("zed"));

    const auto fullNames = itemsNamed(r, "txtFullName");
    const auto emails = itemsNamed(r, "txtEmail");
    const auto remarks = itemsNamed(r, "txtRemarks");
    const auto phones = itemsNamed(r, "txtPhone");
    // Growing: the long name and the long e-mail (in blue), the remarks.
    QVERIFY(fullNames[1].lines.size() > 1);
    QVERIFY(emails[1].lines.size() > 1);
    // The long e-mail breaks over lines without losing or adding characters, so the joined lines
    // equal the stored address.
    QCOMPARE(emails[1].lines.join(""), longEmail);
    QCOMPARE(emails[1].color, QColor(0, 0, 255));
    // The last remarks item belongs to "zed", whose six remark lines each need their own line.
    QCOMPARE(remarks.last().lines.size(), 6);
    // One line, cut: the phone.
    QCOMPARE(phones[0].lines, QStringList{QString(60, QChar('9'))});
    QVERIFY(phones[0].clip);
    QCOMPARE(phones[0].font.pointSizeF(), 9.0);

    for (int p = 0; p < r.pages.size(); ++p) {
        const Report::Page &page = r.pages[p];
        QCOMPARE(page.textsOf("lblTitle"), QStringList{"Important Contact List"});
        QVERIFY(page.find("lblTitle")->font.bold());
        QStringList headings;
        for (const char *h : {"Label1", "Label2", "Label3", "Label4"})
            headings << page.textsOf(h);
        QCOMPARE(headings, (QStringList{"Contact Name", "Address", "Contact Details", "Remarks"}));
        // Unlike the references list, this footer reads "Page p of n".
        QCOMPARE(page.textsOf("lblPages"), QStringList{QString("Page %1 of %2").arg(p + 1).arg(r.pages.size())});
        QCOMPARE(page.find("lblPages")->align, Qt::AlignRight);
        // Each contact closes with a light grey rule below all its columns.
        QList<qreal> rules;
        for (const Report::LineItem &l : page.lines)
            if (l.name == "Line3") {
                QCOMPARE(l.color, QColor(192, 192, 192));
                rules << l.line.y1();
            }
        // One slot per contact name on the page, to be filled with the lowest drawn bottom of that
        // contact's fields.
        QList<qreal> bottoms;
        for (const Report::TextItem &t : page.texts)
            if (t.name == "txtFullName")
                bottoms << 0;
        // Each contact name on the page must have exactly one closing rule.
        QCOMPARE(rules.size(), bottoms.size());
        // The counter starts at -1, so "txt" items that come before the page's first name are left
        // out. This relies on each contact's fields following its name in page.texts. The drawn
        // height is lines × lineHeight, not the rect's height.
        int contact = -1;
        for (const Report::TextItem &t : page.texts) {
            if (t.name == "txtFullName")
                ++contact;
            if (contact >= 0 && t.name.startsWith("txt"))
                bottoms[contact] = std::max(bottoms[contact], t.rect.top() + t.lines.size() * t.lineHeight);
        }
        // Rule c must lie at or below the bottom of every field of contact c, e.g. below all six
        // lines of zed's remarks.
        for (int c = 0; c < rules.size(); ++c)
            QVERIFY2(rules[c] >= bottoms[c], qPrintable(QString("page %1 contact %2").arg(p).arg(c)));
    }
    // The labels of the contact details.
    const Report::Page &first = r.pages[0];
    QCOMPARE(first.textsOf("lblPhone").value(0), QString("Phone:"));
    QCOMPARE(first.textsOf("lblCell").value(0), QString("Cell:"));
    QCOMPARE(first.textsOf("lblFax").value(0), QString("Fax:"));
    QCOMPARE(first.textsOf("lblEmail").value(0), QString("Email:"));
    QVERIFY(f.messages.isEmpty());
}

// A contact with 150 remark lines must carry on over pages, with no remark line lost or repeated
// at a page break, and nothing may reach into the footer.
void TestContactReports::longRemarksGoOnOverPages()
{
    Fixture f;
    QStringList remarks;
    for (int i = 1; i <= 150; ++i)
        remarks << QString("Remark line %1").arg(i);
    addContact(f, 1, "Alpha", "a@example.org", "short");
    addContact(f, 2, "Beta", "b@example.org", remarks.join('\n'));
    addContact(f, 3, "Gamma", "g@example.org", "last");

    ShowContactList();
    QCOMPARE(f.reports.size(), 1);
    const Report::LaidOut &r = f.reports[0];
    const int n = int(r.pages.size());
    QVERIFY(n >= 3);
    QCOMPARE(allTexts(r, "txtFullName"), (QStringList{"Alpha", "Beta", "Gamma"}));
    QStringList printed;
    for (const Report::TextItem &t : itemsNamed(r, "txtRemarks"))
        printed << t.lines;
    // The printed lines, joined across all pages, must equal every stored remark line in order,
    // between "short" and "last".
    QCOMPARE(printed, QStringList{"short"} + remarks + QStringList{"last"});

    // The footer limit is taken from the first page only: 6 points above the page number's top.
    // Every page is checked against it with a 0.01 tolerance, so this assumes the page number sits
    // at the same height on each page.
    const qreal footerTop = r.pages[0].find("lblPages")->rect.top() - 6;
    for (int p = 0; p < n; ++p) {
        const Report::Page page = r.pages[p];
        QCOMPARE(page.textsOf("Label4"), QStringList{"Remarks"});
        QCOMPARE(page.textsOf("lblPages"), QStringList{QString("Page %1 of %2").arg(p + 1).arg(n)});
        for (const Report::TextItem &t : page.texts)
            if (t.name.startsWith("txt"))
                QVERIFY2(t.rect.top() + t.lines.size() * t.lineHeight <= footerTop + 0.01, qPrintable(t.name));
    }
    QVERIFY(f.messages.isEmpty());
}

// Each row names a report, the labels every page must show once, and a detail field that must stay
// empty. The letterhead row lists no labels, so the page-number check is skipped for it.
void TestContactReports::emptyTables_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("headings"); // label names that every page shows
    QTest::addColumn<QString>("detail");        // a field of the detail section
    QTest::newRow("internet references") << "RptInternetRef" << QStringList{"lblTitle", "Label1", "Label2", "lblPages"}
                                         << "txtRefName";
    QTest::newRow("contact list") << "RptContactList"
                                  << QStringList{"lblTitle", "Label1", "Label2", "Label3", "Label4", "lblPages"}
                                  << "txtFullName";
    QTest::newRow("letterhead") << "RptLetterHead" << QStringList{} << "txtFullName";
}

// With an empty table each report must still come out as exactly one page, with its headings and
// no detail.
void TestContactReports::emptyTables()
{
    QFETCH(QString, report);
    QFETCH(QStringList, headings);
    QFETCH(QString, detail);
    Fixture f;
    // Two report names are picked out directly; every other row goes to ShowLetterheads, whose
    // first report is RptLetterHead.
    if (report == "RptInternetRef")
        ShowInternetRefList();
    else if (report == "RptContactList")
        ShowContactList();
    else
        ShowLetterheads();
    QVERIFY(!f.reports.isEmpty());
    const Report::LaidOut &r = f.reports[0];
    QCOMPARE(r.name, report);
    QCOMPARE(r.pages.size(), 1);
    for (const QString &h : headings)
        QCOMPARE(r.pages[0].textsOf(h).size(), 1);
    QVERIFY(r.pages[0].textsOf(detail).isEmpty());
    // This asserts that the page shows exactly one page-number text.
    if (!headings.isEmpty())
        QCOMPARE(r.pages[0].textsOf("lblPages"), QStringList{r.pages[0].textsOf("lblPages").value(0)});
    QVERIFY(f.messages.isEmpty());
}

// Each row names a panel, the report its print button yields, and the panel's name edit, which
// gets unsaved input.
void TestContactReports::printListFromTheWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("nameBox");
    QTest::newRow("references") << "frmReferences" << "RptInternetRef" << "txtRefName";
    QTest::newRow("contacts") << "frmImpContacts" << "RptContactList" << "txtName";
}

// Printing from a panel must list every stored row, sorted, whatever the panel's search, filter or
// unsaved input. After a save, the next print must include the saved row.
void TestContactReports::printListFromTheWindow()
{
    QFETCH(QString, window);
    QFETCH(QString, report);
    QFETCH(QString, nameBox);
    Fixture f;
    // The panel edit and the report field share a name for references but differ for contacts
    // (txtName vs txtFullName).
    const bool refs = window == "frmReferences";
    const QString nameField = refs ? "txtRefName" : "txtFullName";
    // Beta has id 1 and Alpha id 2, so the printed order Alpha, Beta comes from sorting, not from
    // the ids.
    for (const auto &[id, name] : {std::pair{1, "Beta"}, {2, "Alpha"}}) {
        if (refs)
            addRef(f, id, name, "", "http://example.org/");
        else
            addContact(f, id, name);
    }
    // The level "User" prints; the panel's search and unsaved input play no part.
    Fixture::setUser(7, "User");
    std::unique_ptr<QWidget> w(CreateChildWindow(window));
    press(w.get(), "cmd_1");
    control<QCheckBox>(w.get(), "chkShowAll")->setChecked(false);
    control<QLineEdit>(w.get(), "txtSearchName")->setText("alp");
    press(w.get(), "cmdSearch");
    control<QLineEdit>(w.get(), nameBox)->setText("Unsaved");
    press(w.get(), "cmd_4");
    QCOMPARE(f.reports.size(), 1);
    QCOMPARE(f.reports[0].name, report);
    QCOMPARE(allTexts(f.reports[0], nameField), (QStringList{"Alpha", "Beta"}));
    // Printing must leave the panel's unsaved name and its search text as they were.
    QCOMPARE(control<QLineEdit>(w.get(), nameBox)->text(), QString("Unsaved"));
    QCOMPARE(control<QLineEdit>(w.get(), "txtSearchName")->text(), QString("alp"));
    QVERIFY(f.takeMessages().isEmpty());

    // A save in between shows in the next print.
    Fixture::setUser(7, "Modify");
    if (refs)
        control<QLineEdit>(w.get(), "txtLink")->setText("http://new.example.org/");
    press(w.get(), "cmd_2");
    QCOMPARE(f.takeTexts(), QStringList{"Saved Successfully."});
    press(w.get(), "cmd_4");
    QCOMPARE(f.reports.size(), 2);
    // The second print shows the newly saved "Unsaved" row, which sorts after Beta, and f.reports
    // now holds two reports.
    QCOMPARE(allTexts(f.reports[1], nameField), (QStringList{"Alpha", "Beta", "Unsaved"}));
}

// The two letterhead layouts differ in alignment and in the cell label, whose second form ends in
// a space.
void TestContactReports::letterheads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QString>("cellLabel");
    QTest::newRow("RptLetterHead") << "RptLetterHead" << false << "Cell :";
    QTest::newRow("RptLetterHead2") << "RptLetterHead2" << true << "Cell : ";
}

// One Personal row holding markup, an ampersand and a backtick is printed into both letterheads.
// Each data row checks one of them: its fonts, its alignment, where its contact line starts, its
// rule and its item count.
void TestContactReports::letterheads()
{
    QFETCH(QString, name);
    QFETCH(bool, centred);
    QFETCH(QString, cellLabel);
    Fixture f;
    QVERIFY(f.exec("INSERT INTO Personal (ID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, UpdatedBy) "
                   "VALUES (1, 'O`Hara & <b>Sons</b>', 'Street 1', 'Town', 'Land', '555', '0170', '556', "
                   "'me@example.org', 1)"));
    ShowLetterheads();
    // ShowLetterheads always yields both reports, RptLetterHead first, whatever the data row.
    QCOMPARE(f.reports.size(), 2);
    QCOMPARE(f.reports[0].name, QString("RptLetterHead"));
    QCOMPARE(f.reports[1].name, QString("RptLetterHead2"));
    const Report::LaidOut &r = f.reports[name == "RptLetterHead" ? 0 : 1];
    QCOMPARE(r.caption, QString("Letterhead"));
    QVERIFY(!r.maximized);
    QVERIFY(r.icon.availableSizes().contains(QSize(48, 48)));
    QCOMPARE(r.pages.size(), 1);
    const Report::Page &page = r.pages[0];
    // The width and left edge of the paint rect, in points, are the reference for full-width items
    // and for start offsets.
    const qreal width = r.page.paintRect(QPageLayout::Point).width();
    const qreal left = r.page.paintRect(QPageLayout::Point).left();

    // Name and address, top to bottom, then the contact lines and the rule.
    QStringList order;
    QList<qreal> tops;
    for (const char *item : {"txtFullName", "txtAdd1", "txtAdd2", "txtAdd3", "txtCell", "txtEmail"}) {
        const Report::TextItem *t = page.find(item);
        QVERIFY2(t, item);
        order << t->text;
        tops << t->rect.top();
    }
    QCOMPARE(order, (QStringList{"O`Hara & <b>Sons</b>", "Street 1", "Town", "Land", "0170", "me@example.org"}));
    // Tops may be equal, but cell and e-mail must each lie strictly below the line above them.
    QVERIFY(std::is_sorted(tops.begin(), tops.end()));
    QVERIFY(tops[4] > tops[3] && tops[5] > tops[4]);
    const Report::TextItem *fullName = page.find("txtFullName");
    QCOMPARE(fullName->font.pointSizeF(), 12.0);
    QVERIFY(fullName->font.bold());
    QCOMPARE(page.find("txtAdd1")->font.pointSizeF(), 9.75);
    QVERIFY(!page.find("txtAdd1")->font.bold());
    // In the centred layout, name and address span the whole printable width and are centred
    // within it.
    for (const char *item : {"txtFullName", "txtAdd1", "txtAdd2", "txtAdd3"}) {
        const Report::TextItem *t = page.find(item);
        QCOMPARE(t->align, centred ? Qt::AlignHCenter : Qt::AlignLeft);
        if (centred)
            QCOMPARE(t->rect.width(), width);
    }
    // The contact line: cell, phone, fax from left to right, each after its label.
    QCOMPARE(page.textsOf("Label2"), QStringList{cellLabel});
    QCOMPARE(page.textsOf("Label1"), QStringList{"Phone :"});
    QCOMPARE(page.textsOf("Label3"), QStringList{"Fax :"});
    QCOMPARE(page.textsOf("Label4"), QStringList{"Email :"});
    QCOMPARE(page.find("Label2")->align, centred ? Qt::AlignRight : Qt::AlignLeft);
    // Starting from -1 lets the first label pass. After that, each left edge must be strictly
    // right of the one before, and all six items share txtCell's top.
    qreal x = -1;
    for (const char *item : {"Label2", "txtCell", "Label1", "txtPhone", "Label3", "txtFax"}) {
        const Report::TextItem *t = page.find(item);
        QVERIFY2(t->rect.left() > x, item);
        QCOMPARE(t->rect.top(), page.find("txtCell")->rect.top());
        x = t->rect.left();
    }
    // Where the contact and e-mail lines start: at the margin, or further in.
    const qreal cellStart = page.find("Label2")->rect.left() - left;
    const qreal emailStart = page.find("Label4")->rect.left() - left;
    if (centred) {
        QVERIFY(cellStart > 20);
        QVERIFY(emailStart > width / 3 && emailStart < width / 2 + 20);
    } else {
        QCOMPARE(cellStart, 0.0);
        QCOMPARE(emailStart, 0.0);
    }
    // The rule spans the full printable width below the e-mail line.
    const Report::LineItem *rule = lineNamed(page, "Line1");
    QVERIFY(rule);
    QCOMPARE(rule->line.length(), width);
    QVERIFY(rule->line.y1() > page.find("txtEmail")->rect.bottom());
    // No title and no page number.
    QCOMPARE(page.texts.size(), 12);
    QVERIFY(f.messages.isEmpty());
}

// Each row overwrites the named columns with long values. The remaining columns keep the short
// defaults set in the test.
void TestContactReports::letterheadsPrintEveryFieldWhole_data()
{
    // Long values, column by column; the others keep short ones.
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("values");
    const QString phone = "+44 (0)20 7946 0958 ext. 1234";
    const QString cell = "+44 (0)7700 900123 / +44 (0)7700 900456";
    const QString fax = "+44 (0)20 7946 0959 / +44 (0)20 7946 0960 / +44 (0)20 7946 0961";
    const QString email = "williams.montgomery-woodward@northumberland-homes.example"; // 57 characters
    const QString name = "The Northern Regional Office of the Associated Chartered Accountants and Tax Advisers Ltd";
    const QString address = "Unit 14, Second Floor, Riverside Business Park, Old Mill Lane, Little Snoring-on-the-Marsh";
    QTest::newRow("phone with an extension") << QStringList{"Phone"} << QStringList{phone};
    QTest::newRow("long cell number") << QStringList{"Cell"} << QStringList{cell};
    QTest::newRow("long fax number") << QStringList{"Fax"} << QStringList{fax};
    QTest::newRow("57-character e-mail") << QStringList{"Email"} << QStringList{email};
    QTest::newRow("long name and address") << QStringList{"FullName", "Add2"} << QStringList{name, address};
    QTest::newRow("a line break in the address") << QStringList{"Add1"} << QStringList{"Street 1\nBuilding B"};
    QTest::newRow("all at once") << QStringList{"FullName", "Add2", "Phone", "Cell", "Fax", "Email"}
                                 << QStringList{name, address, phone, cell, fax, email};
}

// Every field of both letterheads must print its whole text, wrapped within its box and the body.
// Nothing may overlap, the rule must lie below all texts, and each label must stay level with its
// field's first line.
void TestContactReports::letterheadsPrintEveryFieldWhole()
{
    QFETCH(QStringList, columns);
    QFETCH(QStringList, values);
    Fixture f;
    QStringList all{"FullName", "Add1", "Add2", "Add3", "Phone", "Cell", "Fax", "Email"};
    QVariantList stored{"Name", "Street 1", "Town", "Land", "555", "0170", "556", "me@example.org"};
    // Each column is overwritten at its place in all, e.g. "Phone" replaces index 4.
    for (int i = 0; i < columns.size(); ++i)
        stored[all.indexOf(columns[i])] = values[i];
    QVERIFY2(f.exec("INSERT INTO Personal (ID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, UpdatedBy) "
                    "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                    stored),
             qPrintable(f.lastError));
    ShowLetterheads();
    QCOMPARE(f.reports.size(), 2);

    // Widths as the report measures them: at printer resolution, in points.
    QImage device(1, 1, QImage::Format_RGB32);
    // 1200 / 0.0254 ≈ 47244 dots per metre, i.e. 1200 dpi, so the font metrics match those of a
    // printer.
    device.setDotsPerMeterX(qRound(1200 / 0.0254));
    device.setDotsPerMeterY(qRound(1200 / 0.0254));
    for (const Report::LaidOut &r : f.reports) {
        QCOMPARE(r.pages.size(), 1);
        const Report::Page &page = r.pages[0];
        const QRectF body = r.page.paintRect(QPageLayout::Point);
        // Each field draws its whole text, over as many lines as it needs,
        // every line within its box.
        for (int c = 0; c < all.size(); ++c) {
            const QString where = r.name + " " + all[c];
            const Report::TextItem *t = page.find("txt" + all[c]);
            QVERIFY2(t, qPrintable(where));
            const QString text = stored[c].toString();
            QCOMPARE(t->text, text);
            QString drawn = t->lines.join(""), whole = text;
            // Spaces and newlines are removed on both sides, since wrapping may drop a space at a
            // break and the address's own line break.
            QCOMPARE(drawn.remove(' ').remove('\n'), whole.remove(' ').remove('\n'));
            QVERIFY2(t->rect.height() >= t->lines.size() * t->lineHeight - 0.01, qPrintable(where));
            const QFontMetricsF fm(t->font, &device);
            // Advances come in 1200-dpi pixels, and × 72 / 1200 turns them into points, e.g. 600
            // pixels → 36 points. A 0.5-point tolerance allows for rounding.
            for (const QString &line : t->lines)
                QVERIFY2(fm.horizontalAdvance(line) * 72 / 1200 <= t->rect.width() + 0.5,
                         qPrintable(where + ": " + line));
            QVERIFY2(t->rect.right() <= body.right() + 0.01, qPrintable(where));
        }
        // What stands below a grown field moves down: no two texts meet, and
        // the rule lies below them all.
        const Report::LineItem *rule = lineNamed(page, "Line1");
        QVERIFY(rule);
        for (const Report::TextItem &a : page.texts) {
            // Overlap is tested on the drawn height (lines × lineHeight), not on the rect.
            const QRectF ra(a.rect.topLeft(), QSizeF(a.rect.width(), a.lines.size() * a.lineHeight));
            QVERIFY2(ra.bottom() < rule->line.y1(), qPrintable(r.name + " " + a.name));
            for (const Report::TextItem &b : page.texts) {
                const QRectF rb(b.rect.topLeft(), QSizeF(b.rect.width(), b.lines.size() * b.lineHeight));
                // Shrinking one box by 0.01 on each side lets edges that merely touch pass. &a ==
                // &b skips comparing an item with itself.
                QVERIFY2(&a == &b || !ra.adjusted(0.01, 0.01, -0.01, -0.01).intersects(rb),
                         qPrintable(QString("%1: %2 meets %3").arg(r.name, a.name, b.name)));
            }
        }
        // Each label stays on its field's first line.
        for (const auto &[lbl, fld] : {std::pair{"Label2", "txtCell"}, {"Label1", "txtPhone"}, {"Label3", "txtFax"},
                                       {"Label4", "txtEmail"}})
            QCOMPARE(page.find(lbl)->rect.top(), page.find(fld)->rect.top());
    }
    QVERIFY(f.messages.isEmpty());
}

// Printing from the personal panel uses the stored row, not the text in its boxes. With an empty
// table the name is blank; after a save both letterheads show the saved name.
void TestContactReports::letterheadsPrintTheStoredDetails()
{
    Fixture f;
    // Every level prints; the boxes play no part.
    Fixture::setUser(7, "User");
    frmPersonal w;
    control<QLineEdit>(&w, "txtName")->setText("Not saved");
    // With the table still empty, two reports appear and neither prints the unsaved "Not saved".
    press(&w, "cmd_3");
    QCOMPARE(f.reports.size(), 2);
    QVERIFY(allTexts(f.reports[1], "txtFullName").isEmpty());
    QCOMPARE(control<QLineEdit>(&w, "txtName")->text(), QString("Not saved"));

    Fixture::setUser(7, "Modify");
    w.show();
    // At "Modify" level the window is shown and saved. The save's exact message text is compared.
    press(&w, "cmd_1");
    QCOMPARE(f.takeTexts(), QStringList{"Saved successfully."});
    // The new print adds reports 2 and 3, and both now show the stored name.
    press(&w, "cmd_3");
    QCOMPARE(f.reports.size(), 4);
    QCOMPARE(allTexts(f.reports[2], "txtFullName"), QStringList{"Not saved"});
    QCOMPARE(allTexts(f.reports[3], "txtFullName"), QStringList{"Not saved"});
}

// With the real preview windows, printing opens both letterheads unmaximized, titled "Letterhead"
// with a 48×48 icon. Printing again reuses the same two windows with fresh layouts and brings the
// second to the front.
void TestContactReports::letterheadPreviews()
{
    Fixture f;
    ReportPreview::setHandler({}); // the real previews, offscreen
    QVERIFY(f.exec("INSERT INTO Personal (ID, FullName, UpdatedBy) VALUES (1, 'First', 1)"));
    ShowLetterheads();
    ReportPreview::Window *one = ReportPreview::openWindow("RptLetterHead");
    ReportPreview::Window *two = ReportPreview::openWindow("RptLetterHead2");
    QVERIFY(one && two);
    QVERIFY(one->isVisible() && two->isVisible());
    QVERIFY(!(one->windowState() & Qt::WindowMaximized));
    QCOMPARE(two->windowTitle(), QString("Letterhead"));
    QVERIFY(two->windowIcon().availableSizes().contains(QSize(48, 48)));
    // QTRY_COMPARE polls until its timeout, because window activation takes effect through the
    // event loop rather than at once.
    QTRY_COMPARE(QApplication::activeWindow(), two);

    // Printed again while both are open: the same two, laid out anew, the second in front.
    QVERIFY(f.exec("UPDATE Personal SET FullName = 'Second'"));
    one->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), one);
    ShowLetterheads();
    // The same window pointers come back: the reprint reuses the open previews rather than opening
    // new ones.
    QCOMPARE(ReportPreview::openWindow("RptLetterHead"), one);
    QCOMPARE(ReportPreview::openWindow("RptLetterHead2"), two);
    QCOMPARE(allTexts(one->report(), "txtFullName"), QStringList{"Second"});
    QCOMPARE(allTexts(two->report(), "txtFullName"), QStringList{"Second"});
    QTRY_COMPARE(QApplication::activeWindow(), two);
    QVERIFY(f.messages.isEmpty());
}

// QTEST_MAIN supplies main with a QApplication and runs the slots. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestContactReports)
#include "tst_contactReports.moc"

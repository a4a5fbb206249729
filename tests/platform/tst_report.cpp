// The banded report engine: pages, page numbers, growing and one-line boxes,
// the preview window and the PDF file.
#include "common/Fixture.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "platform/ReportEngine.h"
#include "platform/ReportPreview.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace Report;

namespace {

// A report with a two-line report header, a page header, a detail row of
// one line per field and a page footer with the page numbers.
Layout sampleLayout()
{
    Layout l;
    l.name = QStringLiteral("rptSample");
    l.caption = QStringLiteral("Sample");
    // The body width spans the title box and the page header's rule, and places the page number
    // box so that its right edge meets the body's right edge.
    const qreal w = l.bodyWidth();
    // These band heights of 30, 20 and 14 points are the numbers that pagination and
    // tallRowStartsWhereItsFirstLinesFit repeat when they work out how many rows fit on a page.
    l.reportHeader.height = 30;
    l.reportHeader.elements << label(QStringLiteral("lblTitle"), QRectF(0, 0, w, 12), QStringLiteral("Sample report"), font(11, true));
    l.pageHeader.height = 20;
    l.pageHeader.elements << label(QStringLiteral("lblHead"), QRectF(0, 2, 100, 12), QStringLiteral("Name"), font(9, true))
                          << hline(QStringLiteral("Line1"), 18, 0, w);
    l.detail.height = 14;
    l.detail.elements << field(QStringLiteral("txtName"), QRectF(0, 1, 200, 12), QStringLiteral("Name"), font(9))
                      << field(QStringLiteral("txtNote"), QRectF(210, 1, 150, 12), QStringLiteral("Note"), font(9), true);
    l.pageFooter.height = 20;
    // The %p and %P in the text become the page's number and the page count, as in "2 of 6", on
    // each page.
    l.pageFooter.elements << label(QStringLiteral("lblPage"), QRectF(w - 100, 4, 100, 12), QStringLiteral("%p of %P"),
                                   font(9), false, Qt::AlignRight);
    return l;
}

// Makes count rows, named "Row 1" to "Row count", each with the same note; a count of 0 gives the
// columns and no rows.
Data rows(int count, const QString &note = QString())
{
    Data d;
    d.columns = QStringList{QStringLiteral("NAME"), QStringLiteral("note")}; // any letter case binds
    for (int i = 1; i <= count; ++i)
        d.appendRow({QStringLiteral("Row %1").arg(i), note});
    return d;
}

// Returns the page's full height minus its bottom margin and the footer height: the y, in points,
// where the page footer band starts, and so the lowest point any row may reach.
qreal footerTop(const Layout &l)
{
    return l.page.fullRect(QPageLayout::Point).height() - l.page.margins(QPageLayout::Point).bottom()
        - l.pageFooter.height;
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void pagination_data();
    void pagination();
    void growingAndOneLineBoxes();
    void rowTallerThanAPage_data();
    void rowTallerThanAPage();
    void tallRowStartsWhereItsFirstLinesFit_data();
    void tallRowStartsWhereItsFirstLinesFit();
    void rowLinesAreBrokenOnce_data();
    void rowLinesAreBrokenOnce();
    void packedValues_data();
    void packedValues();
    void previewIsOnePerReportAndSavesPdf();
    void previewPageLabelAndKeys();
};

// Runs after each test function. The handlers installed in the tests capture local variables by
// reference, so they are cleared here before those variables go. Open previews are closed so that
// the next test's openWindow cannot find an old window.
void TestReport::cleanup()
{
    ReportPreview::setHandler({});
    FileDialogs::setSaveHandler({});
    Msg::setHandler({});
    closeReportPreviews();
}

void TestReport::pagination_data()
{
    QTest::addColumn<int>("rowCount");
    // A report with no rows still makes one page, carrying its headers and footer.
    QTest::newRow("no rows") << 0;
    QTest::newRow("one row") << 1;
    QTest::newRow("several pages") << 250;
}

void TestReport::pagination()
{
    QFETCH(int, rowCount);
    const Layout l = sampleLayout();
    const LaidOut out = layOut(l, rows(rowCount));
    const qreal limit = footerTop(l);
    const qreal top = l.page.margins(QPageLayout::Point).top();

    // Rows fit between the headers and the footer; the first page also
    // holds the report header.
    const int first = int((limit - top - 30 - 20) / 14);
    const int later = int((limit - top - 20) / 14);
    // This is ceiling division for the rows left after the first page. For example, with first =
    // 46 and later = 48, 250 rows give 1 + (204 + 47) / 48 = 1 + 5 = 6 pages.
    const int expectedPages = rowCount <= first ? 1 : 1 + (rowCount - first + later - 1) / later;
    QCOMPARE(out.pages.size(), expectedPages);
    QCOMPARE(out.name, QStringLiteral("rptSample"));

    QStringList names;
    for (int p = 0; p < out.pages.size(); ++p) {
        const Page &page = out.pages[p];
        // The report header appears only on the first page, while the page header is repeated on
        // every page.
        QCOMPARE(page.textsOf("lblTitle").size(), p == 0 ? 1 : 0);
        QCOMPARE(page.textsOf("lblHead"), QStringList{"Name"});
        QCOMPARE(page.textsOf("lblPage"), QStringList{QString("%1 of %2").arg(p + 1).arg(expectedPages)});
        const TextItem *pageNo = page.find("lblPage");
        QCOMPARE(pageNo->align, Qt::AlignRight);
        // The page number is set inside the footer band, at or below the lowest point a row may
        // reach.
        QVERIFY(pageNo->rect.top() >= limit);
        const TextItem *head = page.find("lblHead");
        for (const TextItem &t : page.texts) {
            if (t.name != QLatin1String("txtName"))
                continue;
            QVERIFY(t.rect.top() > head->rect.bottom());
            // Each name must end at or above the footer top; the failure message names the row
            // that crosses it.
            QVERIFY2(t.rect.bottom() <= limit, qPrintable(t.text));
            names << t.text;
        }
        // The rows fill every page but the last.
        if (p < out.pages.size() - 1)
            QCOMPARE(page.textsOf("txtName").size(), p == 0 ? first : later);
    }
    QStringList expected;
    for (int i = 1; i <= rowCount; ++i)
        expected << QString("Row %1").arg(i);
    // Collected over all pages, the names show each row exactly once and in order.
    QCOMPARE(names, expected);
}

void TestReport::growingAndOneLineBoxes()
{
    Layout l;
    l.name = QStringLiteral("rptGrow");
    l.detail.height = 30;
    const QFont f = font(9);
    l.detail.elements
        << field("txtA", QRectF(0, 2, 100, 12), "A", f, true)      // grows
        << field("txtB", QRectF(0, 14, 100, 12), "B", f, true)     // below A: pushed down
        << field("txtC", QRectF(120, 2, 100, 12), "C", f, false)   // one line
        << field("txtD", QRectF(120, 14, 100, 12), "D", f, false)  // below C: stays
        << hline("Line1", 28, 0, 300);                             // across: pushed down
    const QString longText = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen");
    Data d;
    d.columns = QStringList{"A", "B", "C", "D"};
    d.appendRow({longText, "b", longText + "\nsecond line", "d"});
    d.appendRow({"short", "b", "c", "d"});
    const LaidOut out = layOut(l, d);
    QCOMPARE(out.pages.size(), 1);
    const Page &page = out.pages[0];
    const QList<TextItem> &t = page.texts;
    // The layout has no labels, so the texts hold only the four fields of each of the two rows, in
    // element order. t[0] to t[3] belong to the first row and t[4] starts the second.
    QCOMPARE(t.size(), 8);

    const TextItem &a = t[0], &b = t[1], &c = t[2], &dd = t[3];
    QVERIFY(a.lines.size() >= 3);
    QCOMPARE(a.lines.join(' '), longText); // nothing lost at the breaks
    QVERIFY(a.rect.height() > 12);
    // The growth is how far the growing box A ran past its designed height of 12.
    const qreal growth = a.rect.height() - 12;
    // B was placed at 14, which is A's top of 2 plus 12, so it moves down by exactly A's growth.
    QCOMPARE(b.rect.top(), a.rect.top() + 12 + growth);
    QCOMPARE(c.lines, QStringList{longText}); // one line, cut at the box
    QVERIFY(c.clip);
    QCOMPARE(c.rect.height(), 12.0);
    // C keeps to one line and does not grow, so D stays 12 below it.
    QCOMPARE(dd.rect.top(), c.rect.top() + 12);
    // The band's top is A's top minus 2, and the rule at 28 within the band moves down by the
    // growth like B does.
    QCOMPARE(page.lines[0].line.y1(), a.rect.top() - 2 + 28 + growth);

    // The second row starts below the first row's grown height.
    const TextItem &a2 = t[4];
    QCOMPARE(a2.lines, QStringList{"short"});
    QCOMPARE(a2.rect.height(), 12.0);
    // The second row starts one detail height (30) below the first, plus the first row's growth.
    QCOMPARE(a2.rect.top(), a.rect.top() + 30 + growth);
}

void TestReport::rowTallerThanAPage_data()
{
    QTest::addColumn<bool>("tallNames");
    QTest::newRow("tall note") << false;
    // The name's lines are taller than the note's: a cut between the note's
    // lines may fall inside one of the name's.
    QTest::newRow("tall name and note, lines of two sizes") << true;
}

void TestReport::rowTallerThanAPage()
{
    QFETCH(bool, tallNames);
    Layout l = sampleLayout();
    if (tallNames) {
        // Element 0 is txtName; at size 11 its lines are taller than the size-9 note lines, so the
        // two boxes break at different heights.
        l.detail.elements[0].font = font(11);
        l.detail.elements[0].canGrow = true;
    }
    // The rule is drawn once for each row that is completed, so three rows give the three rules
    // counted at the end.
    l.detail.elements << hline(QStringLiteral("Rule"), 13, 0, l.bodyWidth()); // below both: closes the row
    auto words = [](const QString &prefix, int count) {
        QStringList w;
        for (int i = 1; i <= count; ++i)
            w << prefix + QString::number(i);
        return w.join(' ');
    };
    const QString note = words("w", 3000);
    Data d;
    d.columns = QStringList{QStringLiteral("Name"), QStringLiteral("Note")};
    d.appendRow({QStringLiteral("Short"), QStringLiteral("one line")});
    QStringList names{QStringLiteral("Short")};
    for (int r = 1; r <= 2; ++r) {
        names << QString("Row%1").arg(r) + (tallNames ? " " + words("n", 1500) : QString());
        d.appendRow({names.last(), note});
    }
    const LaidOut out = layOut(l, d);
    const int n = int(out.pages.size());
    QVERIFY(n > 4);
    const qreal limit = footerTop(l);
    // Later pages have no report header, so rows begin just under the 20-point page header; the
    // detail fields sit 1 point into the band, hence the allowance of up to 1.01 below.
    const qreal laterTop = l.page.margins(QPageLayout::Point).top() + 20;

    // A tall row starts right below the row before it, then goes on over
    // the pages it needs.
    QCOMPARE(out.pages[0].textsOf("txtName").size(), 2);
    QCOMPARE(out.pages[0].textsOf("txtName").value(0), "Short");
    QVERIFY(out.pages[0].textsOf("txtName").value(1).startsWith("Row1"));
    QStringList nameLines, noteLines;
    int rules = 0;
    for (int p = 0; p < n; ++p) {
        const Page page = out.pages[p];
        QCOMPARE(page.textsOf("lblPage"), QStringList{QString("%1 of %2").arg(p + 1).arg(n)});
        qreal firstTop = limit;
        for (const TextItem &t : page.texts) {
            if (t.name == "lblPage")
                continue;
            // Each text's last line must end above the footer; the 0.01 allows for rounding in the
            // line heights.
            QVERIFY2(t.rect.top() + t.lines.size() * t.lineHeight <= limit + 0.01,
                     qPrintable(QString("%1 on page %2").arg(t.name).arg(p + 1)));
            if (t.name == "txtName")
                nameLines << t.lines;
            if (t.name == "txtNote")
                noteLines << t.lines;
            if (t.name.startsWith("txt"))
                firstTop = std::min(firstTop, t.rect.top());
        }
        // Every later page goes on right below its header.
        if (p > 0)
            QVERIFY2(firstTop >= laterTop - 0.01 && firstTop <= laterTop + 1.01, qPrintable(QString::number(p + 1)));
        for (const LineItem &line : page.lines) {
            QVERIFY(line.line.y1() <= limit + 0.01);
            // The comparison adds 1 for each rule line and 0 for any other line.
            rules += line.name == "Rule";
        }
    }
    // Every line of every row once, in order.
    QCOMPARE(noteLines.join(' '), "one line " + note + " " + note);
    QCOMPARE(nameLines.join(' '), names.join(' '));
    QCOMPARE(rules, 3);
}

namespace {
// Words enough for `count` characters and more, one paragraph.
QString paragraph(int count, const QString &prefix = QStringLiteral("w"))
{
    // Words are added until the length reaches count, so the text runs past count by less than one
    // word; a count of 0 or less gives an empty text.
    QString text;
    for (int i = 1; text.size() < count; ++i)
        text += (i > 1 ? QStringLiteral(" ") : QString()) + prefix + QString::number(i);
    return text;
}
} // namespace

void TestReport::tallRowStartsWhereItsFirstLinesFit_data()
{
    // Rows of one line each fill the first page but for this many places.
    QTest::addColumn<int>("placesLeft");
    QTest::addColumn<int>("startPage");
    // With 40 places or only 1 place left, the tall row starts on the first page; with none left
    // it starts on the second.
    QTest::newRow("most of the page left") << 40 << 0;
    QTest::newRow("room for one line") << 1 << 0;
    QTest::newRow("no room for a line") << 0 << 1;
}

void TestReport::tallRowStartsWhereItsFirstLinesFit()
{
    QFETCH(int, placesLeft);
    QFETCH(int, startPage);
    const Layout l = sampleLayout();
    const qreal limit = footerTop(l);
    const int first = int((limit - l.page.margins(QPageLayout::Point).top() - 30 - 20) / 14);
    // The short rows leave exactly placesLeft row places free on the first page.
    Data d = rows(first - placesLeft, QStringLiteral("one line"));
    const QString note = paragraph(30000);
    d.appendRow({QStringLiteral("Tall"), note});
    d.appendRow({QStringLiteral("After"), QStringLiteral("one line")});
    const LaidOut out = layOut(l, d);

    int tallStart = -1;
    QStringList noteLines;
    for (int p = 0; p < out.pages.size(); ++p) {
        const Page page = out.pages[p];
        if (tallStart < 0 && page.textsOf("txtName").contains("Tall"))
            tallStart = p;
        for (const TextItem &t : page.texts)
            if (t.name == "txtNote")
                noteLines << t.lines;
    }
    QCOMPARE(tallStart, startPage);
    // The page it starts on is filled: its last line ends less than a line
    // above the footer.
    const Page start = out.pages[tallStart];
    const TextItem *last = nullptr;
    for (const TextItem &t : start.texts)
        if (t.name == "txtNote")
            last = &t;
    QVERIFY(last);
    // The page where the tall row starts must be filled: the row's last line there ends less than
    // one line height above the footer.
    QVERIFY(last->rect.top() + last->lines.size() * last->lineHeight > limit - last->lineHeight);
    // The joined note lines give the short rows' notes, then the paragraph, then the "After" row's
    // note, in that order.
    QCOMPARE(noteLines.join(' '), QStringList(first - placesLeft, "one line").join(' ') + " " + note + " one line");
}

void TestReport::rowLinesAreBrokenOnce_data()
{
    QTest::addColumn<int>("tallRows");
    QTest::newRow("one paragraph over many pages") << 1;
    QTest::newRow("three, with short rows between") << 3;
}

void TestReport::rowLinesAreBrokenOnce()
{
    QFETCH(int, tallRows);
    Data d;
    d.columns = QStringList{"Name", "Note"};
    for (int r = 0; r < tallRows; ++r) {
        d.appendRow({QString("Tall %1").arg(r), paragraph(60000, QString("r%1w").arg(r))});
        d.appendRow({QString("Short %1").arg(r), "one line"});
    }
    // breakCount is read before and after the layout, and the difference must equal the number of
    // tall rows, however many pages each one spans and however often the pages are read.
    const qint64 before = breakCount();
    const LaidOut out = layOut(sampleLayout(), d);
    QVERIFY(out.pages.size() > 20 * tallRows);
    // Every page made, and made again out of order, as a preview does.
    int names = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (qsizetype p = 0; p < out.pages.size(); ++p)
            names += int(out.pages[pass ? out.pages.size() - 1 - p : p].textsOf("txtName").size());
    // Each pass sees every tall row's name and every short row's name at least once, which gives
    // at least 2 × 2 × tallRows names.
    QVERIFY(names >= 2 * 2 * tallRows);
    QCOMPARE(breakCount() - before, qint64(tallRows));
}

void TestReport::packedValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("shown");
    QTest::newRow("null") << QVariant() << QVariant() << QString();
    QTest::newRow("empty text") << QVariant(QString("")) << QVariant(QString("")) << QString();
    // A number comes back from value() as text, "42", not as an int.
    QTest::newRow("number as text") << QVariant(42) << QVariant(QString("42")) << QString("42");
    const QString accents = QString::fromUtf8("Zo\u00eb \u00c5ngstr\u00f6m \U0001F4C4 \u4e2d");
    QTest::newRow("other scripts") << QVariant(accents) << QVariant(accents) << accents;
    // A date keeps its type in value() and is shown by displayText() as day, short month name and
    // year.
    QTest::newRow("date") << QVariant(QDate(2010, 3, 7)) << QVariant(QDate(2010, 3, 7)) << QString("07/Mar/2010");
    // The \r\n and the lone \r are kept in the stored value, while the shown text has a plain \n
    // for each.
    QTest::newRow("line breaks") << QVariant(QString("a\r\nb\rc")) << QVariant(QString("a\r\nb\rc"))
                                 << QString("a\nb\nc");
    // Lengths that take two and three bytes to write, and a row larger than
    // the blocks the rows are kept in.
    for (int n : {200, 20000, 700000}) {
        const QString text = QString(n, QChar(0x00e9));
        QTest::newRow(qPrintable(QString("%1 characters").arg(n))) << QVariant(text) << QVariant(text) << text;
    }
}

void TestReport::packedValues()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    QFETCH(QString, shown);
    Data d;
    d.columns = QStringList{"Before", "Value", "After"};
    for (int i = 0; i < 3; ++i)
        d.appendRow({QString("b%1").arg(i), value, QString("a%1").arg(i)});
    d.appendRow({"short"}); // missing values are Null
    QCOMPARE(d.rowCount(), 4);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(d.value(i, 0), QVariant(QString("b%1").arg(i)));
        QCOMPARE(d.value(i, 1), expected);
        QCOMPARE(d.value(i, 2), QVariant(QString("a%1").arg(i)));
        QCOMPARE(d.displayText(i, 1), shown);
    }
    QCOMPARE(d.value(3, 0), QVariant(QString("short")));
    QVERIFY(d.value(3, 1).isNull() && d.value(3, 2).isNull());
    // Row 4 and column 3 do not exist, and reading either gives a null value rather than failing.
    QVERIFY(d.value(4, 0).isNull() && d.value(0, 3).isNull()); // outside
}

void TestReport::previewIsOnePerReportAndSavesPdf()
{
    Layout l = sampleLayout();
    ReportPreview::present(layOut(l, rows(10)));
    // openWindow looks up the preview by the report's name.
    ReportPreview::Window *w = ReportPreview::openWindow("rptSample");
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // The preview is a top-level window, shown maximized and titled with the layout's caption.
    QVERIFY(!w->parentWidget());
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    QCOMPARE(w->windowTitle(), QStringLiteral("Sample"));

    // Shown again: the same window with the new pages.
    ReportPreview::present(layOut(l, rows(120)));
    int previews = 0;
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (qobject_cast<ReportPreview::Window *>(tw) && tw->isVisible())
            ++previews;
    QCOMPARE(previews, 1);
    QCOMPARE(ReportPreview::openWindow("rptSample"), w);
    QVERIFY(w->report().pages.size() > 1);
    QVERIFY(!w->grab().isNull()); // paints without trouble

    QTemporaryDir dir;
    QStringList messages;
    // The handler records each message's text and answers Ok, so no message box is shown.
    Msg::setHandler([&](const QString &text, Msg::Icon, Msg::Buttons) {
        messages << text;
        return Msg::Answer::Ok;
    });
    QString answer = dir.filePath("out"); // the ending is added
    FileDialogs::setSaveHandler([&](const QString &, const QString &start, const QString &) {
        // QVERIFY returns from the function it is in, and that function must return void, so the
        // check runs inside its own lambda while the handler returns the chosen path.
        [&] { QVERIFY(start.endsWith("Sample.pdf")); }();
        return answer;
    });
    QVERIFY(w->savePdf());
    QFile pdf(dir.filePath("out.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with the bytes "%PDF-".
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(pdf.size() > 1000);

    answer = dir.filePath("no-such-folder/out.pdf");
    // Saving into a folder that does not exist fails and shows exactly one message.
    QVERIFY(!w->savePdf());
    QCOMPARE(messages.size(), 1);

    answer.clear(); // cancelled
    // An empty answer stands for a cancelled dialog: the save returns false and no message is
    // added.
    QVERIFY(!w->savePdf());
    QCOMPARE(messages.size(), 1);

    // Closed, the next showing opens a new window.
    w->close();
    // This runs the deletions posted with deleteLater, so a window deleted that way is gone before
    // openWindow is asked for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!ReportPreview::openWindow("rptSample"));

    // Through the seam nothing opens.
    QList<LaidOut> got;
    // With a handler set, present passes the laid-out report to the handler and opens no window.
    ReportPreview::setHandler([&](const LaidOut &r) { got << r; });
    ReportPreview::present(layOut(l, rows(1)));
    QCOMPARE(got.size(), 1);
    QVERIFY(!ReportPreview::openWindow("rptSample"));
}

void TestReport::previewPageLabelAndKeys()
{
    const LaidOut report = layOut(sampleLayout(), rows(600));
    const int n = int(report.pages.size());
    QVERIFY(n > 8);
    ReportPreview::present(report);
    ReportPreview::Window *w = ReportPreview::openWindow("rptSample");
    QVERIFY(w);
    auto *view = w->findChild<ReportPreview::PageView *>("pageView");
    auto *label = w->findChild<QLabel *>("lblPage");
    QVERIFY(view && label);
    // QTRY_VERIFY waits for the focus to arrive, because it may come only after events are
    // processed.
    QTRY_VERIFY(view->hasFocus()); // the keys the user presses reach the pages
    view->setZoom(0.25); // several pages in view at once
    QScrollBar *bar = view->verticalScrollBar();
    // The test takes each page to be its zoomed height plus 16 points of space between pages.
    const qreal pageStep = report.page.fullRect(QPageLayout::Point).height() * view->zoom() + 16;
    QVERIFY(view->viewport()->height() > 2 * pageStep);
    QVERIFY(bar->maximum() > 0);
    const QString last = QString("Page %1 of %1").arg(n);

    // What the user does, and the page the label then names.
    const struct
    {
        const char *step;
        std::function<void()> act;
        QString shown;
    } steps[] = {
        {"opened", [] {}, QString("Page 1 of %1").arg(n)},
        {"End", [&] { QTest::keyClick(view, Qt::Key_End); }, last},
        {"Home", [&] { QTest::keyClick(view, Qt::Key_Home); }, QString("Page 1 of %1").arg(n)},
        {"scrolled to the fourth page", [&] { bar->setValue(qRound(3 * pageStep + 16)); },
         QString("Page 4 of %1").arg(n)},
        {"scrolled to the end", [&] { bar->setValue(bar->maximum()); }, last},
        {"End again", [&] { QTest::keyClick(view, Qt::Key_End); }, last},
    };
    for (const auto &s : steps) {
        s.act();
        QVERIFY2(label->text() == s.shown, qPrintable(QString("%1: %2").arg(s.step, label->text())));
    }
    // Pressing End when the view is already at the end leaves the scroll bar at its maximum.
    QCOMPARE(bar->value(), bar->maximum());
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"

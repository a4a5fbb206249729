// The printed search result, read through the report data environment and
// received through the preview seam.
#include "common/Fixture.h"
#include "data/SearchResultCopy.h"
#include "data/TavelinDE.h"
#include "index/rptSearchReport.h"
#include "platform/ReportPreview.h"

#include <QSqlDatabase>
#include <QtTest>

namespace {

// Writes the rows as the search window does: in list order.
void writeRows(Fixture &f, const QStringList &titles)
{
    QVERIFY(f.exec("DELETE FROM PrintSearchResult"));
    for (int i = 0; i < titles.size(); ++i)
        QVERIFY2(f.exec("INSERT INTO PrintSearchResult (PrintKey, Title1, Title2, DocDate, FollowUpDate, Bookmark, "
                        "Remarks, FileNumber, FilePath) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {SearchResultCopy::runKey(), titles[i], "Second " + titles[i], "05/Jan/2024", "09/Feb/2024", "bm", "rem", "F-1",
                         "/docs/" + titles[i] + ".pdf"}),
                 qPrintable(f.lastError));
}

} // namespace

class TestSearchReport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsLabelsAndPages();
    void showingAgainReadsTheNewRows();
    void longTitleHeadingsPrintWhole();
    void failures();

private:
    QList<Report::LaidOut> m_shown;
};

void TestSearchReport::init()
{
    m_shown.clear();
    ReportPreview::setHandler([this](const Report::LaidOut &r) { m_shown << r; });
}

void TestSearchReport::cleanup()
{
    ReportPreview::setHandler({});
    TavelinDE::release();
}

void TestSearchReport::rowsLabelsAndPages()
{
    Fixture f;
    init(); // the report seam of this test, not the fixture's
    // Written in list order, which is not the order of the titles.
    QStringList titles;
    for (int i = 0; i < 90; ++i)
        titles << QString("T%1").arg((i * 37) % 90, 2, 10, QChar('0'));
    writeRows(f, titles);

    // Texts typed by the user or stored as captions print as they stand, a
    // "%p" or "%P" among them included; only the page-number label counts pages.
    QVERIFY(ShowSearchReport("Title 1 Like 'x' Remarks : 50%paid %P", "Subject%p /", "Doc. Title 2 %P"));
    QCOMPARE(m_shown.size(), 1);
    const Report::LaidOut &r = m_shown[0];
    QCOMPARE(r.name, QStringLiteral("rptSearchReport"));
    QCOMPARE(r.caption, QStringLiteral("Search Result"));
    QVERIFY(r.maximized);
    QCOMPARE(allTexts(r, "txtTitle1"), titles);
    QCOMPARE(allTexts(r, "txtFilePath").last(), "/docs/" + titles.last() + ".pdf");

    const int n = int(r.pages.size());
    QVERIFY(n >= 3);
    const Report::Page &first = r.pages.first();
    QCOMPARE(first.textsOf("Label2"), QStringList{"Query:"});
    QCOMPARE(first.textsOf("lblQuery"), QStringList{"Title 1 Like 'x' Remarks : 50%paid %P"});
    QCOMPARE(first.textsOf("Label6"), QStringList{QString("1 of %1").arg(n)});
    QCOMPARE(r.pages.last().textsOf("Label6"), QStringList{QString("%1 of %1").arg(n)});
    for (const Report::Page &p : r.pages) {
        QCOMPARE(p.textsOf("lblDocTitle1"), QStringList{"Subject%p /"});
        QCOMPARE(p.textsOf("lblDocTitle2"), QStringList{"Doc. Title 2 %P"});
        QCOMPARE(p.textsOf("Label3"), QStringList{"Doc. Dt / Follow-Up Dt."});
        QCOMPARE(p.textsOf("Label5"), QStringList{"Bookmark / Remarks:"});
        QCOMPARE(p.textsOf("Label4"), QStringList{"File Number / File Path"});
    }
    QVERIFY(r.pages[1].textsOf("lblQuery").isEmpty());
    QCOMPARE(first.find("Label3")->lines.size(), 2);

    // Two lines per row: the second title under the first, the follow-up
    // date under the document date, the path under the file number; a
    // silver rule above each row.
    const Report::TextItem *t1 = first.find("txtTitle1"), *t2 = first.find("txtTitle2");
    QCOMPARE(t2->rect.left(), t1->rect.left());
    QVERIFY(t2->rect.top() >= t1->rect.bottom());
    QVERIFY(first.find("txtFollowupDate")->rect.top() >= first.find("txtDocDate")->rect.bottom());
    QVERIFY(first.find("txtFilePath")->rect.top() >= first.find("txtFileNumber")->rect.bottom());
    QCOMPARE(first.find("txtDocDate")->text, QStringLiteral("05/Jan/2024"));
    QCOMPARE(first.find("txtFollowupDate")->text, QStringLiteral("09/Feb/2024"));
    int silver = 0;
    for (const Report::LineItem &l : first.lines)
        if (l.name == QLatin1String("Line3")) {
            QCOMPARE(l.color, QColor(192, 192, 192));
            ++silver;
        }
    QCOMPARE(silver, first.textsOf("txtTitle1").size());
    QVERIFY(f.messages.isEmpty());
}

void TestSearchReport::showingAgainReadsTheNewRows()
{
    Fixture f;
    init(); // the report seam of this test, not the fixture's
    writeRows(f, {"first", "second"});
    QVERIFY(ShowSearchReport("All Records", "Doc. Title 1 /", "Doc. Title 2"));
    // Opening the recordset and requerying it reads the table once.
    QCOMPARE(TavelinDE::instance().rscmdSearchResult.reads(), 1);
    // The next print replaces the rows and the labels; the report shown
    // first keeps the rows it was made of.
    writeRows(f, {"third"});
    QVERIFY(ShowSearchReport("Title 1 Like 'th'", "/", "X"));
    QCOMPARE(TavelinDE::instance().rscmdSearchResult.reads(), 2);
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(allTexts(m_shown[0], "txtTitle1"), (QStringList{"first", "second"}));
    QCOMPARE(m_shown[0].pages[0].textsOf("lblQuery"), QStringList{"All Records"});
    QCOMPARE(allTexts(m_shown[1], "txtTitle1"), QStringList{"third"});
    QCOMPARE(m_shown[1].pages[0].textsOf("lblQuery"), QStringList{"Title 1 Like 'th'"});
    QCOMPARE(m_shown[1].pages[0].textsOf("lblDocTitle1"), QStringList{"/"});
    QCOMPARE(m_shown[1].pages[0].textsOf("Label6"), QStringList{"1 of 1"});

    // An empty table still shows its headings.
    QVERIFY(f.exec("DELETE FROM PrintSearchResult"));
    QVERIFY(ShowSearchReport("All Records", "a", "b"));
    QCOMPARE(m_shown.last().pages.size(), 1);
    QVERIFY(allTexts(m_shown.last(), "txtTitle1").isEmpty());
    QCOMPARE(m_shown.last().pages[0].textsOf("Label4"), QStringList{"File Number / File Path"});
    QVERIFY(f.messages.isEmpty());
}

void TestSearchReport::longTitleHeadingsPrintWhole()
{
    Fixture f;
    init(); // the report seam of this test, not the fixture's
    writeRows(f, {"first"});
    const QString upper = "Correspondence Reference Number of the Other Party /";
    const QString lower = "Second Correspondence Reference of the Other Party";
    QVERIFY(ShowSearchReport("All Records", upper, lower));
    const Report::Page &page = m_shown.last().pages.first();
    const Report::TextItem *t1 = page.find("lblDocTitle1"), *t2 = page.find("lblDocTitle2");
    QVERIFY(t1 && t2);
    // Each heading wraps over lines of its own, the lower one below the
    // upper, and the rows begin below both.
    QVERIFY(t1->lines.size() > 1);
    QCOMPARE(t1->lines.join(' '), upper);
    QCOMPARE(t2->lines.join(' '), lower);
    QVERIFY(t2->rect.top() >= t1->rect.bottom());
    QVERIFY(page.find("txtTitle1")->rect.top() >= t2->rect.bottom());
    QVERIFY(f.messages.isEmpty());
}

void TestSearchReport::failures()
{
    {
        // The database cannot be reached: the error's description, no report.
        Fixture f;
    init(); // the report seam of this test, not the fixture's
        f.breakDatabase();
        QVERIFY(!ShowSearchReport("All Records", "a", "b"));
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].icon, Msg::Icon::Critical);
        QVERIFY(!f.messages[0].text.isEmpty());
        QVERIFY(m_shown.isEmpty());
    }
    TavelinDE::release();
    {
        // The report's connection is lost after a first showing: the next
        // showing opens it again and shows the rows of that moment, without
        // a message.
        Fixture f;
    init(); // the report seam of this test, not the fixture's
        writeRows(f, {"one"});
        QVERIFY(ShowSearchReport("All Records", "a", "b"));
        TavelinDE::instance().DECon()->database().close();
        writeRows(f, {"two"});
        QVERIFY(ShowSearchReport("All Records", "a", "b"));
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(m_shown.size(), 2);
        QCOMPARE(allTexts(m_shown.last(), "txtTitle1"), QStringList{"two"});
    }
}

QTEST_MAIN(TestSearchReport)
#include "tst_rptSearchReport.moc"

/*
 * Defines the printed search result and shows it. rptSearchReportLayout places a report header
 * with the query text, a page header with two heading lines between rules, a two-line detail band
 * per row and a right-aligned page footer. ShowSearchReport builds that layout once and shows it
 * over the TavelinDE search-result recordset, limited to the run key SearchResultCopy writes
 * under. It sets the query and title labels before showing.
 */
#include "index/rptSearchReport.h"

#include "data/SearchResultCopy.h"
#include "data/TavelinDE.h"

using Report::field;
using Report::hline;
using Report::label;

Report::Layout rptSearchReportLayout()
{
    Report::Layout l;
    l.name = QStringLiteral("rptSearchReport");
    l.caption = QStringLiteral("Search Result");
    l.maximized = true;
    const qreal w = l.bodyWidth();
    const QFont text = Report::font(9);
    const QFont bold = Report::font(9, true);
    const qreal lh = 11; // one line of 9-point text
    // Four columns: titles, dates, bookmark and remarks, file.
    struct Column
    {
        qreal x, w;
    };
    // Each column starts 4 units after the one before ends (c1 ends at 150, c2 starts at 154); c4
    // takes whatever body width is left from 366.
    const Column c1{0, 150}, c2{154, 64}, c3{222, 140}, c4{366, w - 366};

    l.reportHeader.name = QStringLiteral("ReportHeader");
    l.reportHeader.height = 20;
    l.reportHeader.elements
        << label(QStringLiteral("Label2"), QRectF(0, 2, 40, lh), QStringLiteral("Query:"), bold)
        << label(QStringLiteral("lblQuery"), QRectF(44, 2, w - 44, lh), QStringLiteral("Query"), text, true);

    l.pageHeader.name = QStringLiteral("PageHeader");
    l.pageHeader.height = 35;
    l.pageHeader.elements
        << hline(QStringLiteral("Line2"), 1, 0, w)
        // The title headings are captions of any length: they grow to show them whole.
        << label(QStringLiteral("lblDocTitle1"), QRectF(c1.x, 4, c1.w, lh), QStringLiteral("Title 1 / Title 2"), bold, true)
        << label(QStringLiteral("lblDocTitle2"), QRectF(c1.x, 4 + lh, c1.w, lh), QStringLiteral("Title 1 / Title 2"), bold,
                 true)
        << label(QStringLiteral("Label3"), QRectF(c2.x, 4, c2.w, 2 * lh), QStringLiteral("Doc. Dt / Follow-Up Dt."), bold, true)
        << label(QStringLiteral("Label5"), QRectF(c3.x, 4, c3.w, lh), QStringLiteral("Bookmark / Remarks:"), bold)
        << label(QStringLiteral("Label4"), QRectF(c4.x, 4, c4.w, lh), QStringLiteral("File Number / File Path"), bold)
        << hline(QStringLiteral("Line1"), 4 + 2 * lh + 3, 0, w);

    l.detail.name = QStringLiteral("cmdSearchResult_Detail");
    // 3 + 22 + 3 = 28: the two field lines sit at 3 and 14, with 3 units below.
    l.detail.height = 3 + 2 * lh + 3;
    l.detail.elements
        << hline(QStringLiteral("Line3"), 0.5, 0, w, QColor(192, 192, 192))
        << field(QStringLiteral("txtTitle1"), QRectF(c1.x, 3, c1.w, lh), QStringLiteral("Title1"), text, true)
        << field(QStringLiteral("txtDocDate"), QRectF(c2.x, 3, c2.w, lh), QStringLiteral("DocDate"), text, false)
        << field(QStringLiteral("txtBookmark"), QRectF(c3.x, 3, c3.w, lh), QStringLiteral("Bookmark"), text, true)
        << field(QStringLiteral("txtFileNumber"), QRectF(c4.x, 3, c4.w, lh), QStringLiteral("FileNumber"), text, false)
        << field(QStringLiteral("txtTitle2"), QRectF(c1.x, 3 + lh, c1.w, lh), QStringLiteral("Title2"), text, true)
        << field(QStringLiteral("txtFollowupDate"), QRectF(c2.x, 3 + lh, c2.w, lh), QStringLiteral("FollowUpDate"), text, false)
        << field(QStringLiteral("txtRemarks"), QRectF(c3.x, 3 + lh, c3.w, lh), QStringLiteral("Remarks"), text, true)
        << field(QStringLiteral("txtFilePath"), QRectF(c4.x, 3 + lh, c4.w, lh), QStringLiteral("FilePath"), text, true);

    l.pageFooter.name = QStringLiteral("PageFooter");
    l.pageFooter.height = 18;
    // A 120-wide box ending at the body's right edge, text right-aligned.
    l.pageFooter.elements << label(QStringLiteral("Label6"), QRectF(w - 120, 5, 120, lh), QStringLiteral("%p of %P"),
                                   text, false, Qt::AlignRight);

    l.reportFooter.name = QStringLiteral("ReportFooter");
    // The report footer takes no height.
    l.reportFooter.height = 0;
    return l;
}

bool ShowSearchReport(const QString &queryText, const QString &docTitle1Label, const QString &docTitle2Label)
{
    // The report exists once for the run; its labels keep their last texts.
    static Report::Layout report = rptSearchReportLayout();
    DERecordset &rows = TavelinDE::instance().rscmdSearchResult;
    // Parameters are set on each call, so the recordset reads the rows written under the current
    // run key.
    rows.setParameters({SearchResultCopy::runKey()});
    // The three labels are set before the report shows; the result is ShowDataReport's.
    return ShowDataReport(rows, report, [&](Report::Layout &r) {
        r.setLabel(QStringLiteral("lblQuery"), queryText);
        r.setLabel(QStringLiteral("lblDocTitle1"), docTitle1Label);
        r.setLabel(QStringLiteral("lblDocTitle2"), docTitle2Label);
    });
}

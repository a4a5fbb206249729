/*
 * Builds the layout of the printed internet-reference list and shows it on the references read
 * from the database. The page header holds a title, a rule, the two column captions and a second
 * rule. Each detail row puts the name in dark red above its particulars on the left, and the link
 * in blue on the right. The footer holds a rule and a right-aligned page text. ShowInternetRefList
 * builds the layout once and hands it, with the record set, to ShowDataReport.
 */
#include "contacts/RptInternetRef.h"

#include "data/TavelinDE.h"

using Report::field;
using Report::hline;
using Report::label;

Report::Layout RptInternetRefLayout()
{
    Report::Layout l;
    l.name = QStringLiteral("RptInternetRef");
    l.caption = QStringLiteral("Internet References");
    l.maximized = true;
    const qreal w = l.bodyWidth();
    const QFont text = Report::font(9.75);
    const QFont bold = Report::font(9.75, true);
    const qreal lh = 12;       // one line of 9.75 pt
    // For a body width of 500 this gives 210, so the left column is 202 wide and the link column
    // 290.
    const qreal col2 = qRound(w * 0.42); // the link column: links are the longest texts
    const qreal gap = 8;

    l.reportHeader.name = QStringLiteral("ReportHeader");

    l.pageHeader.name = QStringLiteral("PageHeader");
    // The second rule lies at 27 + 12 + 4 = 43, inside the 48 of this section.
    l.pageHeader.height = 48;
    l.pageHeader.elements
        << label(QStringLiteral("lblTitle"), QRectF(0, 0, 300, 15), QStringLiteral("Internet References List"),
                 Report::font(11.25, true))
        << hline(QStringLiteral("Line1"), 22, 0, w)
        << label(QStringLiteral("Label1"), QRectF(0, 27, col2 - gap, lh), QStringLiteral("Reference Name & Particulars"),
                 bold)
        << label(QStringLiteral("Label2"), QRectF(col2, 27, w - col2, lh), QStringLiteral("Online Link"), bold)
        << hline(QStringLiteral("Line2"), 27 + lh + 4, 0, w);

    l.detail.name = QStringLiteral("cmdInternetRefList_Detail");
    // This is 33: 4 above the name, 12 for the name, 11 for the particulars and 6 below.
    l.detail.height = 4 + lh + 11 + 6;
    l.detail.elements
        << field(QStringLiteral("txtRefName"), QRectF(0, 4, col2 - gap, lh), QStringLiteral("RefName"), text, false,
                 QColor(128, 0, 0))
        << field(QStringLiteral("txtParticulars"), QRectF(0, 4 + lh, col2 - gap, 11), QStringLiteral("Particulars"),
                 Report::font(9), true)
        << field(QStringLiteral("txtOnlineLink"), QRectF(col2, 4, w - col2, lh), QStringLiteral("OnlineLink"), text,
                 false, QColor(0, 0, 255));

    l.pageFooter.name = QStringLiteral("PageFooter");
    l.pageFooter.height = 24;
    l.pageFooter.elements
        << hline(QStringLiteral("Line3"), 4, 0, w)
        << label(QStringLiteral("lblPages"), QRectF(w - 120, 8, 120, lh), QStringLiteral("%p of %P"), text, false,
                 Qt::AlignRight);

    l.reportFooter.name = QStringLiteral("ReportFooter");
    return l;
}

void ShowInternetRefList()
{
    // The layout is built on the first call and reused by later ones; unlike the letterheads, it
    // holds no picture.
    static Report::Layout report = RptInternetRefLayout();
    ShowDataReport(TavelinDE::instance().rscmdInternetRefList, report);
}

/*
 * Builds the file list report's layout in code, and ShowFileList shows it over the rscmdFileList
 * data. The page header holds the title, two rules and the column headings; the detail band has
 * one row per file with FileNumber and Particulars under those headings; the page footer has a
 * rule and a right-aligned page caption. ShowFileList builds the layout on its first call and
 * reuses it afterwards.
 */
#include "lists/RptFileList.h"

#include "data/TavelinDE.h"

using Report::field;
using Report::hline;
using Report::label;

Report::Layout RptFileListLayout()
{
    Report::Layout l;
    l.name = QStringLiteral("RptFileList");
    l.caption = QStringLiteral("File List");
    l.maximized = true;
    const qreal w = l.bodyWidth();
    const QFont text = Report::font(9);
    const QFont bold = Report::font(9, true);
    // Heights follow from the line height: the detail band is lh + 4 = 15 with its text at 2, and
    // the second header rule lies at 25 + lh + 3 = 39, just below the headings at 25.
    const qreal lh = 11;
    // Each column holds 25 characters of the widest letters without cutting them.
    const qreal col2 = 235;

    l.reportHeader.name = QStringLiteral("ReportHeader");

    l.pageHeader.name = QStringLiteral("PageHeader");
    l.pageHeader.height = 44;
    // The number column stops 6 points short of col2, which keeps a gap between the two columns.
    l.pageHeader.elements
        << label(QStringLiteral("lblTitle"), QRectF(0, 0, 250, 15), QStringLiteral("File List"), Report::font(11.25, true))
        << hline(QStringLiteral("Line1"), 21, 0, w)
        << label(QStringLiteral("Label1"), QRectF(0, 25, col2 - 6, lh), QStringLiteral("File Number"), bold)
        << label(QStringLiteral("Label2"), QRectF(col2, 25, w - col2, lh), QStringLiteral("Particulars"), bold)
        << hline(QStringLiteral("Line2"), 25 + lh + 3, 0, w);

    l.detail.name = QStringLiteral("cmdFileList_Detail");
    l.detail.height = lh + 4;
    l.detail.elements
        << field(QStringLiteral("txtFileNumber"), QRectF(0, 2, col2 - 6, lh), QStringLiteral("FileNumber"), text)
        << field(QStringLiteral("txtParticulars"), QRectF(col2, 2, w - col2, lh), QStringLiteral("Particulars"), text);

    l.pageFooter.name = QStringLiteral("PageFooter");
    l.pageFooter.height = 22;
    // The page caption takes the last 120 points of the body width, aligned right.
    l.pageFooter.elements
        << hline(QStringLiteral("Line3"), 4, 0, w)
        << label(QStringLiteral("Label3"), QRectF(w - 120, 8, 120, lh), QStringLiteral("%p of %P"), text, false,
                 Qt::AlignRight);

    l.reportFooter.name = QStringLiteral("ReportFooter");
    return l;
}

void ShowFileList()
{
    // Static, so the layout is built once and kept for every later preview.
    static Report::Layout report = RptFileListLayout();
    ShowDataReport(TavelinDE::instance().rscmdFileList, report);
}

/*
 * Builds the layout of the important-contact report and shows it with the contact list recordset.
 * The layout is plain data: named bands, each holding labels, fields and lines placed by
 * rectangles. The page header's captions and the detail's fields share one four-column grid, so
 * the captions stand over their columns. ShowContactList builds the layout once and reuses it.
 */
#include "contacts/RptContactList.h"

#include "data/TavelinDE.h"

using Report::field;
using Report::hline;
using Report::label;

Report::Layout RptContactListLayout()
{
    Report::Layout l;
    l.name = QStringLiteral("RptContactList");
    l.caption = QStringLiteral("Important Contact List");
    l.maximized = true;
    // Every horizontal position is measured against the body width w; the remarks column takes
    // whatever lies to the right of c4.
    const qreal w = l.bodyWidth();
    const QFont text = Report::font(9);
    const QFont bold = Report::font(9, true);
    const qreal lh = 11; // one line of 9 pt
    const qreal gap = 6;
    // Four columns: name, address, contact details (a label and its field), remarks.
    const qreal c1 = 0, c2 = 116, c3 = 232, c4 = 410;
    // The contact-details column is split into a label 32 wide and its field.
    const qreal labelWidth = 32;
    const qreal top = 4;

    l.reportHeader.name = QStringLiteral("ReportHeader");

    l.pageHeader.name = QStringLiteral("PageHeader");
    // 40 high: the title at 0, a rule at 17, the captions at 21 and a rule under them at 21 + 11 +
    // 4 = 36.
    l.pageHeader.height = 40;
    l.pageHeader.elements
        << label(QStringLiteral("lblTitle"), QRectF(0, 0, 300, lh), QStringLiteral("Important Contact List"), bold)
        << hline(QStringLiteral("Line1"), 17, 0, w)
        << label(QStringLiteral("Label1"), QRectF(c1, 21, c2 - c1 - gap, lh), QStringLiteral("Contact Name"), bold)
        << label(QStringLiteral("Label2"), QRectF(c2, 21, c3 - c2 - gap, lh), QStringLiteral("Address"), bold)
        << label(QStringLiteral("Label3"), QRectF(c3, 21, c4 - c3 - gap, lh), QStringLiteral("Contact Details"), bold)
        << label(QStringLiteral("Label4"), QRectF(c4, 21, w - c4, lh), QStringLiteral("Remarks"), bold)
        << hline(QStringLiteral("Line2"), 21 + lh + 4, 0, w);

    l.detail.name = QStringLiteral("cmdContactList_Detail");
    // Room for four lines of details from top 4: 4 + 44 + 8 = 56, with the grey rule at 4 + 44 + 4
    // = 52.
    l.detail.height = top + 4 * lh + 8;
    // Fields start after the label, at 232 + 32 = 264, and stop one gap short of the remarks
    // column: 410 - 6 - 264 = 140 wide.
    const qreal fieldX = c3 + labelWidth, fieldW = c4 - gap - fieldX;
    l.detail.elements
        << field(QStringLiteral("txtFullName"), QRectF(c1, top, c2 - c1 - gap, lh), QStringLiteral("FullName"), text,
                 true)
        << field(QStringLiteral("txtAdd1"), QRectF(c2, top, c3 - c2 - gap, lh), QStringLiteral("Add1"), text)
        << field(QStringLiteral("txtAdd2"), QRectF(c2, top + lh, c3 - c2 - gap, lh), QStringLiteral("Add2"), text)
        << field(QStringLiteral("txtAdd3"), QRectF(c2, top + 2 * lh, c3 - c2 - gap, lh), QStringLiteral("Add3"), text)
        << label(QStringLiteral("lblPhone"), QRectF(c3, top, labelWidth, lh), QStringLiteral("Phone:"), text)
        << field(QStringLiteral("txtPhone"), QRectF(fieldX, top, fieldW, lh), QStringLiteral("Phone"), text)
        << label(QStringLiteral("lblCell"), QRectF(c3, top + lh, labelWidth, lh), QStringLiteral("Cell:"), text)
        << field(QStringLiteral("txtCell"), QRectF(fieldX, top + lh, fieldW, lh), QStringLiteral("Cell"), text)
        << label(QStringLiteral("lblFax"), QRectF(c3, top + 2 * lh, labelWidth, lh), QStringLiteral("Fax:"), text)
        << field(QStringLiteral("txtFax"), QRectF(fieldX, top + 2 * lh, fieldW, lh), QStringLiteral("Fax"), text)
        << label(QStringLiteral("lblEmail"), QRectF(c3, top + 3 * lh, labelWidth, lh), QStringLiteral("Email:"), text)
        << field(QStringLiteral("txtEmail"), QRectF(fieldX, top + 3 * lh, fieldW, lh), QStringLiteral("Email"), text,
                 true, QColor(0, 0, 255))
        << field(QStringLiteral("txtRemarks"), QRectF(c4, top, w - c4, lh), QStringLiteral("Remarks"), text, true)
        << hline(QStringLiteral("Line3"), top + 4 * lh + 4, 0, w, QColor(192, 192, 192));

    l.pageFooter.name = QStringLiteral("PageFooter");
    l.pageFooter.height = 20;
    // Right-aligned in the last 150 of the width, 6 below the footer's top.
    l.pageFooter.elements << label(QStringLiteral("lblPages"), QRectF(w - 150, 6, 150, lh),
                                   QStringLiteral("Page %p of %P"), text, false, Qt::AlignRight);

    l.reportFooter.name = QStringLiteral("ReportFooter");
    return l;
}

void ShowContactList()
{
    // Static, so the layout is built on the first call and reused on every later one.
    static Report::Layout report = RptContactListLayout();
    ShowDataReport(TavelinDE::instance().rscmdContactList, report);
}

#include "contacts/RptLetterHead.h"

#include "app/Pictures.h"
#include "data/TavelinDE.h"

using Report::field;
using Report::hline;
using Report::label;

namespace {

const qreal kLine = 12;     // one line of 9.75 pt
const qreal kContactY = 60; // the line of cell, phone and fax
const qreal kEmailY = kContactY + kLine + 2;

Report::Element aligned(Report::Element e, Qt::Alignment align)
{
    e.align = align;
    return e;
}

// What both letterheads share: caption, preview, icon, and the empty
// sections around the detail.
Report::Layout letterhead(const QString &name)
{
    Report::Layout l;
    l.name = name;
    l.caption = QStringLiteral("Letterhead");
    l.maximized = false;
    l.icon = QIcon(Pictures::scannerPicture());
    l.reportHeader.name = QStringLiteral("ReportHeader");
    l.pageHeader.name = QStringLiteral("PageHeader");
    l.pageFooter.name = QStringLiteral("PageFooter");
    l.reportFooter.name = QStringLiteral("ReportFooter");
    l.detail.name = QStringLiteral("cmdLetterHead_Detail");
    l.detail.height = kEmailY + kLine + 10;
    // Every field shows its whole text: one that does not fit its box grows
    // downwards, and the lines below it move down as a whole.
    l.detail.wholeLines = true;
    return l;
}

// A field of a letterhead: it grows to the lines its text needs.
Report::Element growing(const QString &name, const QRectF &rect, const QString &column, const QFont &font)
{
    return field(name, rect, column, font, true);
}

// Name and address: four lines from the top, in the given alignment.
void addNameAndAddress(Report::Layout &l, Qt::Alignment align)
{
    const qreal w = l.bodyWidth();
    const QFont text = Report::font(9.75);
    l.detail.elements << aligned(growing(QStringLiteral("txtFullName"), QRectF(0, 0, w, 16),
                                         QStringLiteral("FullName"), Report::font(12, true)),
                                 align);
    const char *const columns[] = {"Add1", "Add2", "Add3"};
    for (int i = 0; i < 3; ++i) {
        const QString column = QLatin1String(columns[i]);
        l.detail.elements << aligned(
            growing(QStringLiteral("txt") + column, QRectF(0, 18 + i * kLine, w, kLine), column, text), align);
    }
}

} // namespace

Report::Layout RptLetterHeadLayout()
{
    Report::Layout l = letterhead(QStringLiteral("RptLetterHead"));
    const qreal w = l.bodyWidth();
    const QFont text = Report::font(9.75);
    addNameAndAddress(l, Qt::AlignLeft);
    l.detail.elements
        << label(QStringLiteral("Label2"), QRectF(0, kContactY, 30, kLine), QStringLiteral("Cell :"), text)
        << growing(QStringLiteral("txtCell"), QRectF(30, kContactY, 136, kLine), QStringLiteral("Cell"), text)
        << label(QStringLiteral("Label1"), QRectF(172, kContactY, 42, kLine), QStringLiteral("Phone :"), text)
        << growing(QStringLiteral("txtPhone"), QRectF(214, kContactY, 136, kLine), QStringLiteral("Phone"), text)
        << label(QStringLiteral("Label3"), QRectF(356, kContactY, 30, kLine), QStringLiteral("Fax :"), text)
        << growing(QStringLiteral("txtFax"), QRectF(386, kContactY, w - 386, kLine), QStringLiteral("Fax"), text)
        << label(QStringLiteral("Label4"), QRectF(0, kEmailY, 40, kLine), QStringLiteral("Email :"), text)
        << growing(QStringLiteral("txtEmail"), QRectF(40, kEmailY, w - 40, kLine), QStringLiteral("Email"), text)
        << hline(QStringLiteral("Line1"), kEmailY + kLine + 5, 0, w);
    return l;
}

Report::Layout RptLetterHead2Layout()
{
    Report::Layout l = letterhead(QStringLiteral("RptLetterHead2"));
    const qreal w = l.bodyWidth();
    const QFont text = Report::font(9.75);
    addNameAndAddress(l, Qt::AlignHCenter);
    const qreal x = 36;   // the contact line starts further to the right
    const qreal mid = w / 2 - 60; // the e-mail line starts near the middle
    l.detail.elements
        << label(QStringLiteral("Label2"), QRectF(x, kContactY, 34, kLine), QStringLiteral("Cell : "), text, false,
                 Qt::AlignRight)
        << growing(QStringLiteral("txtCell"), QRectF(x + 34, kContactY, 120, kLine), QStringLiteral("Cell"), text)
        << label(QStringLiteral("Label1"), QRectF(x + 160, kContactY, 42, kLine), QStringLiteral("Phone :"), text)
        << growing(QStringLiteral("txtPhone"), QRectF(x + 202, kContactY, 120, kLine), QStringLiteral("Phone"), text)
        << label(QStringLiteral("Label3"), QRectF(x + 328, kContactY, 30, kLine), QStringLiteral("Fax :"), text)
        << growing(QStringLiteral("txtFax"), QRectF(x + 358, kContactY, w - x - 358, kLine), QStringLiteral("Fax"),
                   text)
        << label(QStringLiteral("Label4"), QRectF(mid, kEmailY, 40, kLine), QStringLiteral("Email :"), text)
        << growing(QStringLiteral("txtEmail"), QRectF(mid + 40, kEmailY, w - mid - 40, kLine), QStringLiteral("Email"),
                   text)
        << hline(QStringLiteral("Line1"), kEmailY + kLine + 5, 0, w);
    return l;
}

void ShowLetterheads()
{
    // Built on each use: the icon is a picture, which must not outlive the
    // application.
    const Report::Layout first = RptLetterHeadLayout();
    const Report::Layout second = RptLetterHead2Layout();
    ShowDataReports(TavelinDE::instance().rscmdLetterHead_Grouping, {&first, &second});
}

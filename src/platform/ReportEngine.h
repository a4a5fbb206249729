#pragma once
// A small banded report engine. A report layout has five sections (report
// header, page header, detail, page footer, report footer) with labels, fields
// bound to a column by name, and lines; laying it out over rows of data gives
// a list of pages, each a list of drawn items, which the preview shows and
// which can be painted on a printer or a PDF file.
//
// All positions and sizes are in points (1/72 inch); a page's origin is the
// top left corner of the paper. Texts are drawn as plain text.

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QDate>
#include <QFont>
#include <QIcon>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QPainter;

namespace Report {

// The family that stands in for Arial (metric compatible).
QString defaultFamily();
// A report font: the default family at the given size.
QFont font(qreal pointSize, bool bold = false);

struct Element
{
    enum Kind { Label, Field, Line };
    Kind kind = Label;
    QString name;
    // Label, Field: the box at design size, relative to the section's top
    // left corner. Line: from rect.topLeft() to rect.bottomRight().
    QRectF rect;
    QString text;   // Label: its caption; "%p" and "%P" become the page number and the page count
    bool plainText = false; // Label: its caption is shown as it stands, "%p" and "%P" included
    QString column; // Field: the bound column
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft;
    // Label, Field: grows downwards to show its whole text word-wrapped;
    // otherwise shows one line, cut at the box's edge.
    bool canGrow = false;
    qreal lineWidth = 0.75; // Line: pen width
};

// Elements as a layout names them.
Element label(const QString &name, const QRectF &rect, const QString &text, const QFont &font,
              bool canGrow = false, Qt::Alignment align = Qt::AlignLeft, const QColor &color = Qt::black);
Element field(const QString &name, const QRectF &rect, const QString &column, const QFont &font,
              bool canGrow = false, const QColor &color = Qt::black);
// A horizontal line at y from x1 to x2.
Element hline(const QString &name, qreal y, qreal x1, qreal x2, const QColor &color = Qt::black);

struct Section
{
    QString name;
    qreal height = 0;
    QList<Element> elements;
    // A box that grows pushes down what lies below it in the same columns;
    // with wholeLines, everything below it, so that boxes side by side on a
    // line move down together.
    bool wholeLines = false;
};

struct Layout
{
    QString name;    // the report's name, e.g. "rptSearchReport"
    QString caption; // the preview window's title
    bool maximized = true; // the preview opens maximized, otherwise at the page's size
    QIcon icon;            // the preview window's icon; none: the program's
    QPageLayout page;      // paper and margins
    Section reportHeader;  // first page only, above the page header
    Section pageHeader;
    Section detail;        // once per row
    Section pageFooter;    // at the foot of every page
    Section reportFooter;  // after the last row

    Layout();
    // The width inside the margins, in points: the width a section can use.
    qreal bodyWidth() const;
    // Finds an element by name in any section (null when there is none).
    Element *element(const QString &name);
    // Sets a label's caption, shown as it stands (a text the user typed or
    // stored counts no pages); false when there is no such label.
    bool setLabel(const QString &name, const QString &text);
};

// Rows to lay out: column names and values. The values are held packed,
// one block of bytes per row, so that a large table costs little more than
// its texts.
class Data
{
public:
    QStringList columns;
    int columnIndex(const QString &name) const; // any letter case; -1 when missing

    // Adds a row: one value per column (missing ones are Null). A value is
    // kept as Null, a date or text.
    void appendRow(const QVariantList &values);
    // The same cell by cell: beginRow, one add per column in order, endRow.
    void beginRow();
    void addNull();
    void addText(QByteArrayView utf8);
    void addDate(const QDate &day);
    void endRow();
    int rowCount() const { return int(m_rows.size()); }
    // Null, a QDate, or the value's text.
    QVariant value(int row, int column) const;
    // The text a field shows: dates as "dd/MMM/yyyy", line breaks as '\n'.
    QString displayText(int row, int column) const;

private:
    const char *cell(int row, int column) const;
    static constexpr qsizetype kChunk = 1 << 20;
    std::vector<QByteArray> m_chunks; // blocks of rows, each row whole in one block
    struct RowRef
    {
        quint32 chunk;
        quint32 offset;
    };
    std::vector<RowRef> m_rows;
    QByteArray m_row; // the row being added
};

// One drawn text: a label or field, already broken into its lines.
struct TextItem
{
    QString name;      // the element's name
    QString text;      // the whole text
    QStringList lines; // the lines drawn, top to bottom
    QRectF rect;       // where it is drawn, in points on the page
    QFont font;
    QColor color;
    Qt::Alignment align = Qt::AlignLeft;
    qreal lineHeight = 0;
    qreal ascent = 0;
    bool clip = false; // one-line box: what does not fit is cut at the rect
};

struct LineItem
{
    QString name;
    QLineF line;
    QColor color;
    qreal width = 0.75;
};

struct Page
{
    QList<TextItem> texts;
    QList<LineItem> lines;
    // The texts of the items named so, in drawing order.
    QStringList textsOf(const QString &name) const;
    const TextItem *find(const QString &name) const; // the first item so named
};

class PageSource;

// The pages of a laid-out report. Their number and where each begins are
// worked out at once; a page's drawn items are made when it is asked for, so
// a report of many pages holds little more than its rows.
class PageList
{
public:
    PageList() = default;
    explicit PageList(std::shared_ptr<const PageSource> source);
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    Page operator[](qsizetype index) const; // 0-based
    Page first() const { return (*this)[0]; }
    Page last() const { return (*this)[size() - 1]; }

    class const_iterator
    {
    public:
        const_iterator(const PageList *list, qsizetype index) : m_list(list), m_index(index) {}
        Page operator*() const { return (*m_list)[m_index]; }
        const_iterator &operator++() { ++m_index; return *this; }
        bool operator!=(const const_iterator &other) const { return m_index != other.m_index; }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        const PageList *m_list;
        qsizetype m_index;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    std::shared_ptr<const PageSource> m_source;
};

struct LaidOut
{
    QString name;
    QString caption;
    bool maximized = true;
    QIcon icon;
    QPageLayout page;
    PageList pages;
};

// Lays the report out over the rows. The report keeps the rows (shared, not
// copied) and the layout as they are now.
LaidOut layOut(const Layout &layout, std::shared_ptr<const Data> data);
LaidOut layOut(const Layout &layout, const Data &data); // copies the rows

// Paints one page; the painter's device is a page of the report's paper size,
// drawn in device pixels at `scale` pixels per point from `origin`.
void paintPage(QPainter &painter, const Page &page, qreal scale, const QPointF &origin = QPointF());

// How many texts have been broken into lines so far in this run: each a
// paragraph too wide for its box, shaped whole, the costly part of a layout.
qint64 breakCount();

// Writes the report as a PDF file; false with *error when it cannot.
bool writePdf(const LaidOut &report, const QString &fileName, QString *error);

} // namespace Report

Q_DECLARE_TYPEINFO(Report::TextItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Report::LineItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Report::Page, Q_RELOCATABLE_TYPE);

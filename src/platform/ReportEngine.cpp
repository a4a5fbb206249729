#include "platform/ReportEngine.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace Report {

namespace {

// Texts are measured at printer resolution, so that the breaks found here hold
// on paper; positions are then given in points.
constexpr qreal kMeasureDpi = 1200.0;
constexpr qreal kToPoints = 72.0 / kMeasureDpi;
// What a quick width keeps free of a box's width, in points, before it is
// trusted without measuring the text whole.
constexpr qreal kQuickMargin = 1.0;

const QPaintDevice *measureDevice()
{
    static QImage image = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(kMeasureDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &image;
}

struct Metrics
{
    QFontMetricsF fm;
    qreal lineHeight;
    qreal ascent;
    explicit Metrics(const QFont &f)
        : fm(f, measureDevice()), lineHeight(fm.lineSpacing() * kToPoints), ascent(fm.ascent() * kToPoints)
    {
        m_advance.fill(-1);
    }

    // A quick width of a text in the Latin scripts, in measuring units: the
    // sum of its characters' advances, measured once per character. Kerning
    // and ligatures only narrow such a text, so the true width does not
    // exceed it by more than a trace. -1 for any other text (other scripts,
    // combining marks, control characters), which must be measured whole.
    qreal quickWidth(const QString &text) const
    {
        qreal w = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u >= kQuickEnd)
                return -1;
            qreal &a = m_advance[u];
            if (a < 0)
                a = fm.horizontalAdvance(ch);
            w += a;
        }
        return w;
    }

private:
    static constexpr char16_t kQuickEnd = 0x250; // Basic Latin to Latin Extended-B
    mutable std::array<qreal, kQuickEnd> m_advance;
};

const Metrics &metricsFor(const QFont &font)
{
    static QHash<QString, Metrics *> cache; // lives for the run; a few fonts only
    const QString key = font.key();
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return **it;
    auto *m = new Metrics(font);
    cache.insert(key, m);
    return *m;
}

qint64 g_breaks = 0;

// Breaks a text into the lines that fit the width: at word boundaries, or
// anywhere in a word too long for a line (a file path).
QStringList wrap(const QString &text, const Metrics &m, const QFont &font, qreal width)
{
    QStringList out;
    const QStringList paragraphs =
        text.contains(QLatin1Char('\n')) ? text.split(QLatin1Char('\n')) : QStringList{text};
    for (const QString &para : paragraphs) {
        if (para.isEmpty()) {
            out << QString();
            continue;
        }
        // Most texts are short: a quick sum of the characters' advances
        // settles them without shaping the whole text.
        const qreal quick = m.quickWidth(para);
        if ((quick >= 0 && quick * kToPoints <= width - kQuickMargin)
            || m.fm.horizontalAdvance(para) * kToPoints <= width) {
            out << para;
            continue;
        }
        ++g_breaks;
        QTextLayout tl(para, font, const_cast<QPaintDevice *>(measureDevice()));
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        opt.setUseDesignMetrics(true);
        tl.setTextOption(opt);
        tl.beginLayout();
        for (;;) {
            QTextLine line = tl.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width / kToPoints);
            QString piece = para.mid(line.textStart(), line.textLength());
            while (piece.endsWith(QLatin1Char(' ')))
                piece.chop(1);
            out << piece;
        }
        tl.endLayout();
    }
    if (out.isEmpty())
        out << QString();
    return out;
}

struct Placed
{
    QList<TextItem> texts;
    QList<LineItem> lines;
    QList<int> templated; // indexes into texts whose text holds %p or %P
    qreal height = 0;
};

bool overlapsHorizontally(const QRectF &a, const QRectF &b)
{
    const qreal a1 = std::min(a.left(), a.right()), a2 = std::max(a.left(), a.right());
    const qreal b1 = std::min(b.left(), b.right()), b2 = std::max(b.left(), b.right());
    return a1 < b2 && b1 < a2;
}

// What a section's placing needs beyond the rows, worked out once: the
// elements from top to bottom, the boxes above each one that push it down,
// the fonts' metrics and the bound columns.
struct Prepared
{
    const Section *section = nullptr;
    QList<int> order;
    QList<QList<int>> above;
    QList<const Metrics *> metrics;
    QList<int> columns;
    QList<bool> templated;

    Prepared(const Section &s, const Data *data)
        : section(&s)
    {
        const int n = int(s.elements.size());
        order.resize(n);
        above.resize(n);
        metrics.resize(n);
        columns.fill(-1, n);
        templated.fill(false, n);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return s.elements[a].rect.normalized().top() < s.elements[b].rect.normalized().top();
        });
        for (int k = 0; k < n; ++k) {
            const int i = order[k];
            const Element &e = s.elements[i];
            const QRectF r = e.rect.normalized();
            for (int kk = 0; kk < k; ++kk) {
                const int j = order[kk];
                const QRectF rj = s.elements[j].rect.normalized();
                if (rj.bottom() <= r.top() + 0.01 && (s.wholeLines || overlapsHorizontally(rj, r)))
                    above[i] << j;
            }
            if (e.kind == Element::Line)
                continue;
            metrics[i] = &metricsFor(e.font);
            if (e.kind == Element::Field && data)
                columns[i] = data->columnIndex(e.column);
            templated[i] = e.kind == Element::Label && !e.plainText
                && (e.text.contains(QLatin1String("%p")) || e.text.contains(QLatin1String("%P")));
        }
    }
};

// Places a section's elements for one row (row < 0: no data). Boxes that grow
// push down what lies below them in the same columns, and the section grows
// with them.
Placed place(const Prepared &prep, const Data *data, int row)
{
    const Section &section = *prep.section;
    Placed p;
    const int n = int(section.elements.size());
    QList<qreal> shift(n, 0.0), grow(n, 0.0);
    QList<TextItem> texts(n);
    for (int k = 0; k < n; ++k) {
        const int i = prep.order[k];
        const Element &e = section.elements[i];
        const QRectF r = e.rect.normalized();
        qreal s = 0;
        for (int j : prep.above[i])
            s = std::max(s, shift[j] + grow[j]);
        shift[i] = s;
        if (e.kind == Element::Line)
            continue;

        QString text;
        if (e.kind == Element::Label)
            text = e.text;
        else if (data && row >= 0) {
            const int c = prep.columns[i];
            if (c >= 0)
                text = data->displayText(row, c);
        }
        const Metrics &m = *prep.metrics[i];
        TextItem &t = texts[i];
        t.name = e.name;
        t.text = text;
        t.font = e.font;
        t.color = e.color;
        t.align = e.align;
        t.lineHeight = m.lineHeight;
        t.ascent = m.ascent;
        qreal height = r.height();
        if (e.canGrow) {
            t.lines = wrap(text, m, e.font, r.width());
            height = std::max(height, t.lines.size() * m.lineHeight);
        } else {
            const qsizetype nl = text.indexOf(QLatin1Char('\n'));
            t.lines = QStringList{nl < 0 ? text : text.left(nl)};
            t.clip = true;
        }
        grow[i] = height - r.height();
        t.rect = QRectF(r.left(), r.top() + s, r.width(), height);
    }

    qreal extra = 0;
    p.texts.reserve(n);
    for (int i = 0; i < n; ++i) {
        const Element &e = section.elements[i];
        extra = std::max(extra, shift[i] + grow[i]);
        if (e.kind != Element::Line) {
            if (prep.templated[i])
                p.templated << int(p.texts.size());
            p.texts << std::move(texts[i]);
        } else {
            LineItem l;
            l.name = e.name;
            l.line = QLineF(e.rect.topLeft() + QPointF(0, shift[i]), e.rect.bottomRight() + QPointF(0, shift[i]));
            l.color = e.color;
            l.width = e.lineWidth;
            p.lines << l;
        }
    }
    p.height = section.height + extra;
    return p;
}

// Cuts a placed section that is taller than the room it has: lines of text
// that would reach below it are left out.
void cutTo(Placed &p, qreal room)
{
    if (p.height <= room)
        return;
    for (TextItem &t : p.texts) {
        if (t.rect.bottom() <= room)
            continue;
        const int fit = std::max(0, int((room - t.rect.top()) / t.lineHeight));
        while (t.lines.size() > fit)
            t.lines.removeLast();
        t.rect.setHeight(std::max<qreal>(0, std::min(t.rect.height(), room - t.rect.top())));
    }
    QList<LineItem> kept;
    for (const LineItem &l : std::as_const(p.lines))
        if (std::max(l.line.y1(), l.line.y2()) <= room)
            kept << l;
    p.lines = kept;
    p.height = room;
}

constexpr qreal kEps = 0.01;
constexpr qreal kNone = -std::numeric_limits<qreal>::infinity();

// A row too tall for its page is shown in parts, one per page. A part is told
// by `from`, the point of the row (measured from its top) that comes at the
// top of the page, and `after`, the point above which every line of text
// ended on the pages before (kNone on the row's first page): each line of
// text goes on the first page where it ends, so no line is cut in half and
// the texts beside one another, whose lines need not meet, are each cut
// between their own lines.

// Where the part that starts at `from` ends when it has `room`: room below
// from, or, when not even one line left fits there, below the first line
// left, so that the row still moves on.
qreal cutPoint(const Placed &p, qreal from, qreal after, qreal room)
{
    const qreal cut = from + room;
    qreal next = std::numeric_limits<qreal>::infinity();
    for (const TextItem &t : p.texts)
        for (qsizetype i = 0; i < t.lines.size(); ++i) {
            const qreal bottom = t.rect.top() + (i + 1) * t.lineHeight;
            if (bottom > after + kEps) {
                if (bottom <= cut + kEps)
                    return cut;
                next = std::min(next, bottom);
                break;
            }
        }
    if (next < std::numeric_limits<qreal>::infinity())
        return next;
    return room > kEps ? cut : p.height; // no text left
}

// The lowest point where a text of a placed row ends its first line: the
// room the row needs to begin on a page.
qreal firstLinesBottom(const Placed &p)
{
    qreal bottom = 0;
    for (const TextItem &t : p.texts)
        if (!t.lines.isEmpty())
            bottom = std::max(bottom, t.rect.top() + t.lineHeight);
    return bottom;
}

// The point that comes at the top of the next page when a part ends at
// `cut`: the top of the highest line that ends below it.
qreal nextFrom(const Placed &p, qreal cut)
{
    qreal from = cut;
    for (const TextItem &t : p.texts)
        for (qsizetype i = 0; i < t.lines.size(); ++i) {
            const qreal top = t.rect.top() + i * t.lineHeight;
            if (top + t.lineHeight > cut + kEps) {
                from = std::min(from, top);
                break;
            }
        }
    return from;
}

// Keeps one part of a placed row, moved up so that `from` is its top: the
// lines of text that end after `after` and at most at `to` (to: the part's
// cut, or kNone for the rest of the row), and the rules that lie wholly in it.
void slice(Placed &p, qreal from, qreal after, qreal to)
{
    const bool rest = to == kNone;
    if (after == kNone && rest)
        return;
    auto inPart = [&](qreal bottom) { return bottom > after + kEps && (rest || bottom <= to + kEps); };
    QList<TextItem> texts;
    QList<int> templated;
    for (qsizetype k = 0; k < p.texts.size(); ++k) {
        TextItem &t = p.texts[k];
        qsizetype first = 0;
        while (first < t.lines.size() && !inPart(t.rect.top() + (first + 1) * t.lineHeight))
            ++first;
        qsizetype last = first;
        while (last < t.lines.size() && inPart(t.rect.top() + (last + 1) * t.lineHeight))
            ++last;
        if (last == first)
            continue;
        if (first > 0 || last < t.lines.size()) {
            const qreal top = t.rect.top() + first * t.lineHeight;
            t.lines = t.lines.mid(first, last - first);
            t.rect = QRectF(t.rect.left(), top, t.rect.width(), t.lines.size() * t.lineHeight);
        }
        t.rect.translate(0, -from);
        if (p.templated.contains(int(k)))
            templated << int(texts.size());
        texts << std::move(t);
    }
    QList<LineItem> lines;
    for (LineItem &l : p.lines) {
        const qreal y1 = std::min(l.line.y1(), l.line.y2()), y2 = std::max(l.line.y1(), l.line.y2());
        if (y1 >= from - kEps && inPart(y2)) {
            l.line.translate(0, -from);
            lines << std::move(l);
        }
    }
    p.texts = std::move(texts);
    p.templated = std::move(templated);
    p.lines = std::move(lines);
    p.height = (rest ? p.height : to) - from;
}

} // namespace

qint64 breakCount() { return g_breaks; }

QString defaultFamily() { return QStringLiteral("Liberation Sans"); }

QFont font(qreal pointSize, bool bold)
{
    QFont f(defaultFamily());
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

Element label(const QString &name, const QRectF &rect, const QString &text, const QFont &font, bool canGrow,
              Qt::Alignment align, const QColor &color)
{
    Element e;
    e.kind = Element::Label;
    e.name = name;
    e.rect = rect;
    e.text = text;
    e.font = font;
    e.canGrow = canGrow;
    e.align = align;
    e.color = color;
    return e;
}

Element field(const QString &name, const QRectF &rect, const QString &column, const QFont &font, bool canGrow,
              const QColor &color)
{
    Element e;
    e.kind = Element::Field;
    e.name = name;
    e.rect = rect;
    e.column = column;
    e.font = font;
    e.canGrow = canGrow;
    e.color = color;
    return e;
}

Element hline(const QString &name, qreal y, qreal x1, qreal x2, const QColor &color)
{
    Element e;
    e.kind = Element::Line;
    e.name = name;
    e.rect = QRectF(QPointF(x1, y), QPointF(x2, y));
    e.color = color;
    return e;
}

Layout::Layout()
    : page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36), QPageLayout::Point)
{
}

qreal Layout::bodyWidth() const
{
    return page.paintRect(QPageLayout::Point).width();
}

Element *Layout::element(const QString &elementName)
{
    for (Section *s : {&reportHeader, &pageHeader, &detail, &pageFooter, &reportFooter})
        for (Element &e : s->elements)
            if (e.name == elementName)
                return &e;
    return nullptr;
}

bool Layout::setLabel(const QString &labelName, const QString &text)
{
    Element *e = element(labelName);
    if (!e || e->kind != Element::Label)
        return false;
    e->text = text;
    e->plainText = true;
    return true;
}

namespace {
enum CellTag : char { CellNull, CellText, CellDate };

void putLength(QByteArray &out, quint32 n)
{
    while (n >= 0x80) {
        out.append(char((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.append(char(n));
}

quint32 takeLength(const char *&p)
{
    quint32 n = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(*p++);
        n |= quint32(b & 0x7F) << shift;
        if (!(b & 0x80))
            return n;
        shift += 7;
    }
}

// Steps over one cell.
const char *skipCell(const char *p)
{
    switch (*p++) {
    case CellText: {
        const quint32 n = takeLength(p);
        return p + n;
    }
    case CellDate:
        return p + sizeof(qint64);
    default:
        return p;
    }
}
} // namespace

void Data::appendRow(const QVariantList &values)
{
    beginRow();
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QVariant v = c < values.size() ? values[c] : QVariant();
        if (v.isNull())
            addNull();
        else if (v.typeId() == QMetaType::QDate)
            addDate(v.toDate());
        else
            addText(v.toString().toUtf8());
    }
    endRow();
}

void Data::beginRow() { m_row.clear(); }

void Data::addNull() { m_row.append(char(CellNull)); }

void Data::addText(QByteArrayView utf8)
{
    m_row.append(char(CellText));
    putLength(m_row, quint32(utf8.size()));
    m_row.append(utf8);
}

void Data::addDate(const QDate &day)
{
    if (!day.isValid()) {
        addNull();
        return;
    }
    m_row.append(char(CellDate));
    const qint64 julian = day.toJulianDay();
    m_row.append(reinterpret_cast<const char *>(&julian), sizeof julian);
}

void Data::endRow()
{
    if (m_chunks.empty() || m_chunks.back().size() + m_row.size() > m_chunks.back().capacity()) {
        QByteArray chunk;
        chunk.reserve(std::max(kChunk, m_row.size()));
        m_chunks.push_back(std::move(chunk));
    }
    QByteArray &chunk = m_chunks.back();
    m_rows.push_back(RowRef{quint32(m_chunks.size() - 1), quint32(chunk.size())});
    chunk.append(m_row);
    m_row.clear();
}

const char *Data::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns.size())
        return nullptr;
    const RowRef ref = m_rows[size_t(row)];
    const char *p = m_chunks[ref.chunk].constData() + ref.offset;
    for (int c = 0; c < column; ++c)
        p = skipCell(p);
    return p;
}

QVariant Data::value(int row, int column) const
{
    const char *p = cell(row, column);
    if (!p)
        return QVariant();
    switch (*p++) {
    case CellText: {
        const quint32 n = takeLength(p);
        return QString::fromUtf8(p, qsizetype(n));
    }
    case CellDate: {
        qint64 day;
        memcpy(&day, p, sizeof day);
        return QDate::fromJulianDay(day);
    }
    default:
        return QVariant();
    }
}

QString Data::displayText(int row, int column) const
{
    const QVariant value = this->value(row, column);
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd/MMM/yyyy"));
    QString s = value.toString();
    if (s.contains(QLatin1Char('\r'))) {
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return s;
}

int Data::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList Page::textsOf(const QString &name) const
{
    QStringList out;
    for (const TextItem &t : texts)
        if (t.name == name)
            out << t.text;
    return out;
}

const TextItem *Page::find(const QString &name) const
{
    for (const TextItem &t : texts)
        if (t.name == name)
            return &t;
    return nullptr;
}

// A laid-out report: the layout and rows as they were, where each page
// begins, and the pages made on demand.
class PageSource
{
public:
    PageSource(const Layout &layout, std::shared_ptr<const Data> data);
    PageSource(const PageSource &) = delete;
    PageSource &operator=(const PageSource &) = delete;

    qsizetype count() const { return qsizetype(m_starts.size()); }
    Page page(qsizetype index) const;

private:
    void paginate();
    // Starts page `index` (report header on the first, page header on all);
    // answers y below the headers.
    qreal startPage(Page &page, QList<int> &templated, qsizetype index) const;

    const Layout m_layout;
    const std::shared_ptr<const Data> m_data;
    const QRectF m_body;
    const Prepared m_reportHeader, m_pageHeader, m_detail, m_pageFooter, m_reportFooter;
    Placed m_footer;
    qreal m_footerTop = 0;
    bool m_hasReportFooter = false;
    // Where a page begins: a row (rowCount when it holds none) and, when the
    // page goes on with a row begun on the page before, that row's part
    // (see slice).
    struct Start
    {
        int row = 0;
        qreal from = 0;
        qreal after = kNone;
    };
    std::vector<Start> m_starts;
    qsizetype m_reportFooterPage = -1;
    // The rows that go on over pages, placed once: breaking a long text into
    // lines is the costly part of placing, and every page of the row needs
    // the same lines.
    QHash<int, Placed> m_tall;
    Placed placedRow(int row) const;
    // The pages made last: a preview paints the same few pages again and again.
    mutable QList<QPair<qsizetype, Page>> m_recent;
};

namespace {
void append(QList<int> &templated, Page &page, Placed p, qreal left, qreal top)
{
    const QPointF at(left, top);
    for (int idx : std::as_const(p.templated))
        templated << int(page.texts.size()) + idx;
    for (TextItem &t : p.texts) {
        t.rect.translate(at);
        page.texts << std::move(t);
    }
    for (LineItem &l : p.lines) {
        l.line.translate(at);
        page.lines << std::move(l);
    }
}
} // namespace

PageSource::PageSource(const Layout &layout, std::shared_ptr<const Data> data)
    : m_layout(layout)
    , m_data(std::move(data))
    , m_body(m_layout.page.paintRect(QPageLayout::Point))
    , m_reportHeader(m_layout.reportHeader, nullptr)
    , m_pageHeader(m_layout.pageHeader, nullptr)
    , m_detail(m_layout.detail, m_data.get())
    , m_pageFooter(m_layout.pageFooter, nullptr)
    , m_reportFooter(m_layout.reportFooter, m_data.get())
{
    const QRectF paper = m_layout.page.fullRect(QPageLayout::Point);
    m_footer = place(m_pageFooter, nullptr, -1);
    m_footerTop = paper.height() - m_layout.page.margins(QPageLayout::Point).bottom() - m_footer.height;
    m_hasReportFooter = !m_layout.reportFooter.elements.isEmpty() || m_layout.reportFooter.height > 0;
    paginate();
}

qreal PageSource::startPage(Page &page, QList<int> &templated, qsizetype index) const
{
    qreal y = m_body.top();
    if (index == 0) {
        Placed rh = place(m_reportHeader, nullptr, -1);
        cutTo(rh, m_footerTop - y);
        const qreal h = rh.height;
        append(templated, page, std::move(rh), m_body.left(), y);
        y += h;
    }
    Placed ph = place(m_pageHeader, nullptr, -1);
    cutTo(ph, std::max<qreal>(0, m_footerTop - y));
    const qreal h = ph.height;
    append(templated, page, std::move(ph), m_body.left(), y);
    return y + h;
}

// Finds where each page begins: a section goes on a new page when it does
// not fit below what the page holds already; a row that does not fit even on
// a page of its own goes on over the pages that follow, cut between lines of
// text.
void PageSource::paginate()
{
    // The headers' heights: they are the same on every page after the first.
    auto headersHeight = [&](qsizetype index) {
        Page scratch;
        QList<int> templated;
        return startPage(scratch, templated, index) - m_body.top();
    };
    const qreal firstTop = m_body.top() + headersHeight(0);
    const qreal laterTop = m_body.top() + headersHeight(1);

    const qreal fullPage = m_footerTop - laterTop;

    const int rows = m_data->rowCount();
    qreal y = firstTop;
    bool rowsOnPage = false;
    m_starts.push_back(Start{});
    auto newPage = [&](int row, qreal from, qreal after) {
        m_starts.push_back(Start{row, from, after});
        y = laterTop;
        rowsOnPage = false;
    };
    for (int r = 0; r < rows; ++r) {
        Placed p = place(m_detail, m_data.get(), r);
        // A row that fits on a page of its own goes there whole; a taller
        // one goes on over pages anyway, so it starts here when the first
        // line of each of its texts fits.
        if (y + p.height > m_footerTop + kEps && rowsOnPage
            && (p.height <= fullPage + kEps || firstLinesBottom(p) > m_footerTop - y + kEps))
            newPage(r, 0, kNone);
        rowsOnPage = true;
        qreal from = 0, after = kNone;
        while (y + p.height - from > m_footerTop + kEps) {
            after = cutPoint(p, from, after, std::max<qreal>(0, m_footerTop - y));
            from = nextFrom(p, after);
            newPage(r, from, after);
            rowsOnPage = true;
        }
        y += p.height - from;
        if (after != kNone)
            m_tall.insert(r, std::move(p));
    }
    if (m_hasReportFooter) {
        const qreal height = place(m_reportFooter, m_data.get(), -1).height;
        if (y + height > m_footerTop + kEps)
            newPage(rows, 0, kNone);
        m_reportFooterPage = count() - 1;
    }
}

Page PageSource::page(qsizetype index) const
{
    for (const auto &recent : m_recent)
        if (recent.first == index)
            return recent.second;
    Page page;
    if (index < 0 || index >= count())
        return page;
    QList<int> templated;
    qreal y = startPage(page, templated, index);
    const Start start = m_starts[size_t(index)];
    const Start next = index + 1 < count() ? m_starts[size_t(index + 1)] : Start{m_data->rowCount(), 0, kNone};
    auto put = [&](Placed p) {
        cutTo(p, std::max<qreal>(0, m_footerTop - y));
        const qreal h = p.height;
        append(templated, page, std::move(p), m_body.left(), y);
        y += h;
    };
    for (int r = start.row; r < next.row || (r == next.row && next.after != kNone); ++r) {
        Placed p = placedRow(r);
        const bool begun = r == start.row;
        slice(p, begun ? start.from : 0, begun ? start.after : kNone, r == next.row ? next.after : kNone);
        put(std::move(p));
    }
    if (index == m_reportFooterPage)
        put(place(m_reportFooter, m_data.get(), -1));
    append(templated, page, m_footer, m_body.left(), m_footerTop);
    for (int idx : std::as_const(templated)) {
        TextItem &t = page.texts[idx];
        QString s = t.text;
        s.replace(QLatin1String("%p"), QString::number(index + 1));
        s.replace(QLatin1String("%P"), QString::number(count()));
        t.text = s;
        t.lines = QStringList{s};
    }
    m_recent.prepend({index, page});
    if (m_recent.size() > 4)
        m_recent.removeLast();
    return page;
}

Placed PageSource::placedRow(int row) const
{
    const auto tall = m_tall.constFind(row);
    return tall != m_tall.constEnd() ? *tall : place(m_detail, m_data.get(), row);
}

PageList::PageList(std::shared_ptr<const PageSource> source)
    : m_source(std::move(source))
{
}

qsizetype PageList::size() const { return m_source ? m_source->count() : 0; }

Page PageList::operator[](qsizetype index) const { return m_source ? m_source->page(index) : Page(); }

LaidOut layOut(const Layout &layout, std::shared_ptr<const Data> data)
{
    LaidOut out;
    out.name = layout.name;
    out.caption = layout.caption;
    out.maximized = layout.maximized;
    out.icon = layout.icon;
    out.page = layout.page;
    if (!data)
        data = std::make_shared<const Data>();
    out.pages = PageList(std::make_shared<const PageSource>(layout, std::move(data)));
    return out;
}

LaidOut layOut(const Layout &layout, const Data &data)
{
    return layOut(layout, std::make_shared<const Data>(data));
}

void paintPage(QPainter &painter, const Page &page, qreal scale, const QPointF &origin)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    auto map = [&](const QPointF &pt) { return origin + pt * scale; };
    for (const LineItem &l : page.lines) {
        QPen pen(l.color);
        pen.setWidthF(std::max<qreal>(l.width * scale, 1.0));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(map(l.line.p1()), map(l.line.p2()));
    }
    const qreal dpi = painter.device() ? painter.device()->logicalDpiY() : 72.0;
    for (const TextItem &t : page.texts) {
        QFont f = t.font;
        // The device turns points into its own pixels; the scale asked for
        // may differ from the device's resolution (zoom, preview).
        f.setPointSizeF(t.font.pointSizeF() * scale * 72.0 / dpi);
        painter.setFont(f);
        painter.setPen(t.color);
        const int flags = int(t.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine
            | (t.clip ? 0 : Qt::TextDontClip);
        for (int i = 0; i < t.lines.size(); ++i) {
            const QRectF lr(map(QPointF(t.rect.left(), t.rect.top() + i * t.lineHeight)),
                            QSizeF(t.rect.width() * scale, t.lineHeight * scale));
            painter.drawText(lr, flags, t.lines[i]);
        }
    }
    painter.restore();
}

bool writePdf(const LaidOut &report, const QString &fileName, QString *error)
{
    QPdfWriter writer(fileName);
    writer.setTitle(report.caption);
    writer.setCreator(QStringLiteral("Tavelin"));
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(report.page.pageSize(), report.page.orientation(), QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be written.").arg(fileName);
        return false;
    }
    const qreal scale = writer.resolution() / 72.0;
    for (qsizetype i = 0; i < report.pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        paintPage(painter, report.pages[i], scale);
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be written.").arg(fileName);
        return false;
    }
    return true;
}

} // namespace Report

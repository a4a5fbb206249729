#include "index/SearchResultModel.h"

#include <QLocale>

void SearchResultRows::append(const SearchResultRow &row)
{
    std::array<QByteArray, TextCount> utf8;
    std::array<QByteArrayView, TextCount> views;
    int i = 0;
    for (const QString *text : {&row.title1, &row.title2, &row.bookmark, &row.remarks, &row.fileNumber,
                                &row.filePath}) {
        utf8[size_t(i)] = text->toUtf8();
        views[size_t(i)] = utf8[size_t(i)];
        ++i;
    }
    append(row.indexId, row.docDate, row.followupDate, views);
}

void SearchResultRows::append(qint32 indexId, const QDate &docDate, const QDate &followupDate,
                              const std::array<QByteArrayView, TextCount> &texts)
{
    // Each text: its length, seven bits a byte, then its bytes.
    qsizetype size = 0;
    for (const QByteArrayView &t : texts)
        size += t.size() + 5;
    if (m_chunks.empty() || m_chunks.back().size() + size > m_chunks.back().capacity()) {
        QByteArray chunk;
        chunk.reserve(std::max(kChunk, size));
        m_chunks.push_back(std::move(chunk));
    }
    QByteArray &chunk = m_chunks.back();
    auto julian = [](const QDate &d) { return d.isValid() ? qint32(d.toJulianDay()) : kNoDay; };
    m_rows.push_back(Packed{indexId, julian(docDate), julian(followupDate), quint32(m_chunks.size() - 1),
                            quint32(chunk.size())});
    for (const QByteArrayView &t : texts) {
        quint32 n = quint32(t.size());
        while (n >= 0x80) {
            chunk.append(char((n & 0x7F) | 0x80));
            n >>= 7;
        }
        chunk.append(char(n));
        chunk.append(t);
    }
}

QString SearchResultRows::text(int row, Text which) const
{
    const Packed &r = m_rows[size_t(row)];
    const char *p = m_chunks[r.chunk].constData() + r.offset;
    for (int i = 0;; ++i) {
        quint32 n = 0;
        for (int shift = 0;; shift += 7) {
            const auto b = static_cast<unsigned char>(*p++);
            n |= quint32(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        if (i == which)
            return QString::fromUtf8(p, qsizetype(n));
        p += n;
    }
}

SearchResultRow SearchResultRows::at(int row) const
{
    SearchResultRow r;
    r.indexId = indexId(row);
    r.docDate = docDate(row);
    r.followupDate = followupDate(row);
    r.title1 = text(row, Title1);
    r.title2 = text(row, Title2);
    r.bookmark = text(row, Bookmark);
    r.remarks = text(row, Remarks);
    r.fileNumber = text(row, FileNumber);
    r.filePath = text(row, FilePath);
    return r;
}

SearchResultModel::SearchResultModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void SearchResultModel::setRows(SearchResultRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The same names the locale gives "MMM" in a day-month-year format.
    const QLocale locale;
    m_months.clear();
    for (int m = 1; m <= 12; ++m)
        m_months << locale.toString(QDate(2000, m, 1), QStringLiteral("MMM"));
    endResetModel();
}

QString SearchResultModel::dateText(const QDate &date) const
{
    if (!date.isValid())
        return QString();
    if (m_months.size() != 12)
        return QLocale().toString(date, QStringLiteral("dd/MMM/yyyy"));
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    return QStringLiteral("%1/%2/%3")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(m_months.at(m - 1))
        .arg(y, 4, 10, QLatin1Char('0'));
}

QString SearchResultModel::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    switch (column) {
    case ColIndexID: return QString::number(m_rows.indexId(row));
    case ColTitle1: return m_rows.text(row, SearchResultRows::Title1);
    case ColTitle2: return m_rows.text(row, SearchResultRows::Title2);
    case ColDocDate: return dateText(m_rows.docDate(row));
    case ColFollowupDate: return dateText(m_rows.followupDate(row));
    case ColBookmark: return m_rows.text(row, SearchResultRows::Bookmark);
    case ColRemark: return m_rows.text(row, SearchResultRows::Remarks);
    case ColFileNo: return m_rows.text(row, SearchResultRows::FileNumber);
    case ColFilePath: return m_rows.text(row, SearchResultRows::FilePath);
    default: return QString();
    }
}

int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int SearchResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return text(index.row(), index.column());
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    static const char *const headings[ColumnCount] = {"IndexID", "Title 1", "Title 2", "Doc. Date",
                                                       "Followup Date", "Bookmark", "Remark", "File No.",
                                                       "File Path"};
    if (section < 0 || section >= ColumnCount)
        return QVariant();
    return QString::fromLatin1(headings[section]);
}

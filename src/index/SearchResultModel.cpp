/*
 * Holds search results packed and shows them as a nine-column table. SearchResultRows converts
 * each row's six texts to UTF-8 and stores them with the id and two days in PackedRows; at and
 * text decode them back. SearchResultModel swaps in a whole row set in one reset. In the same step
 * it caches the locale's abbreviated month names, which dateText uses to build each date cell.
 */
#include "index/SearchResultModel.h"

#include <QLocale>

void SearchResultRows::append(const SearchResultRow &row)
{
    // The byte arrays must live until append copies them, because the list passed on holds only
    // views of them.
    const QByteArray t1 = row.title1.toUtf8(), t2 = row.title2.toUtf8(), bookmark = row.bookmark.toUtf8(),
                     remarks = row.remarks.toUtf8(), fileNumber = row.fileNumber.toUtf8(),
                     filePath = row.filePath.toUtf8();
    m_rows.append(row.indexId, row.docDate, row.followupDate, {t1, t2, bookmark, remarks, fileNumber, filePath});
}

SearchResultRow SearchResultRows::at(int row) const
{
    // Rebuilds a full row, decoding all six texts.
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
    // Year 2000 and day 1 are arbitrary; only the month's name is taken.
    for (int m = 1; m <= 12; ++m)
        m_months << locale.toString(QDate(2000, m, 1), QStringLiteral("MMM"));
    endResetModel();
}

QString SearchResultModel::dateText(const QDate &date) const
{
    if (!date.isValid())
        return QString();
    // Before the first setRows the cache is empty, so the locale formats the date directly.
    if (m_months.size() != 12)
        return QLocale().toString(date, QStringLiteral("dd/MMM/yyyy"));
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // The day is padded to two digits and the year to four, so year 850 prints as 0850.
    return QStringLiteral("%1/%2/%3")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(m_months.at(m - 1))
        .arg(y, 4, 10, QLatin1Char('0'));
}

QString SearchResultModel::text(int row, int column) const
{
    // Out-of-range rows show as empty instead of reading past the packed rows.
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
    // Vertical headers and other roles get no value, unlike in the index list.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    static const char *const headings[ColumnCount] = {"IndexID", "Title 1", "Title 2", "Doc. Date",
                                                       "Followup Date", "Bookmark", "Remark", "File No.",
                                                       "File Path"};
    // Guards the index into headings.
    if (section < 0 || section >= ColumnCount)
        return QVariant();
    return QString::fromLatin1(headings[section]);
}

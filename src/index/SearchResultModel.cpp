#include "index/SearchResultModel.h"

#include <QLocale>

SearchResultModel::SearchResultModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void SearchResultModel::setRows(std::vector<SearchResultRow> rows)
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
    if (row < 0 || row >= int(m_rows.size()))
        return QString();
    const SearchResultRow &r = m_rows[size_t(row)];
    switch (column) {
    case ColIndexID: return QString::number(r.indexId);
    case ColTitle1: return r.title1;
    case ColTitle2: return r.title2;
    case ColDocDate: return dateText(r.docDate);
    case ColFollowupDate: return dateText(r.followupDate);
    case ColBookmark: return r.bookmark;
    case ColRemark: return r.remarks;
    case ColFileNo: return r.fileNumber;
    case ColFilePath: return r.filePath;
    default: return QString();
    }
}

int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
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

/*
 * Presents the index window's records as a six-column table model over PackedRows. fill drains a
 * RowReader into a fresh PackedRows and swaps it in within one model reset. data decodes each cell
 * on demand, formatting the two days with formatDate. fill relies on query's column order: 0 id, 1
 * and 2 titles, 3 and 4 dates, 5 bookmark.
 */
#include "index/IndexListModel.h"

#include "data/RowReader.h"

#include <QLocale>

IndexListModel::IndexListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int IndexListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : m_rows.size();
}

int IndexListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString IndexListModel::query()
{
    return QStringLiteral(
        "SELECT IndexID, Title1, Title2, DocDate, FollowupDate, Bookmark FROM Tavelin ORDER BY DocDate DESC");
}

QString IndexListModel::formatDate(const QDate &date)
{
    // An invalid day shows as an empty cell.
    return date.isValid() ? QLocale().toString(date, QStringLiteral("dd/MMM/yyyy")) : QString();
}

QVariant IndexListModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end answer with no value instead of reading past the packed rows.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const int row = index.row();
    switch (index.column()) {
    case ColIndexID: return QString::number(m_rows.id(row));
    case ColTitle1: return m_rows.text(row, TextTitle1);
    case ColTitle2: return m_rows.text(row, TextTitle2);
    case ColDocDate: return formatDate(m_rows.day1(row));
    case ColFollowup: return formatDate(m_rows.day2(row));
    case ColBookmark: return m_rows.text(row, TextBookmark);
    default: return QVariant();
    }
}

QVariant IndexListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColIndexID: return QStringLiteral("IndexID");
    case ColTitle1: return QStringLiteral("Title 1");
    case ColTitle2: return QStringLiteral("Title 2");
    case ColDocDate: return QStringLiteral("Doc. Date");
    case ColFollowup: return QStringLiteral("Followup Date");
    case ColBookmark: return QStringLiteral("Bookmark");
    default: return QVariant();
    }
}

void IndexListModel::clear()
{
    beginResetModel();
    m_rows = PackedRows(TextCount);
    endResetModel();
}

QString IndexListModel::fill(RowReader &rs)
{
    // Rows are gathered apart from m_rows, so the view keeps the old list until the single reset
    // below.
    PackedRows rows(TextCount);
    QString failure;
    while (rs.next()) {
        bool ok = false;
        // An id that does not convert to an integer is stored as 0.
        const qint64 id = rs.integer(0, &ok);
        const QDate docDate = rs.date(3), followupDate = rs.date(4);
        // Column indexes follow query(): 3 is DocDate and 4 is FollowupDate.
        if (!docDate.isValid() || !followupDate.isValid()) {
            failure = QStringLiteral("Type mismatch");
            break;
        }
        // Texts go in Text order: Title1, Title2, then Bookmark from column 5.
        rows.append(ok ? qint32(id) : 0, docDate, followupDate,
                    {TrimSpacesUtf8(rs.text(1)), TrimSpacesUtf8(rs.text(2)), TrimSpacesUtf8(rs.text(5))});
    }
    // Also runs after a mismatch, so the rows read before it are shown.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    return failure;
}

#include "index/IndexListModel.h"

#include "data/Connection.h"
#include "data/GenMod.h"

#include <QLocale>

namespace {

// A stored date: a QDate (PostgreSQL) or "yyyy-MM-dd" text (SQLite), read
// without the general date parser, which is slow over a long list.
QDate storedDate(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        auto digits = [&](int from, int count) {
            int n = 0;
            for (int i = from; i < from + count; ++i) {
                const char16_t c = text.at(i).unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                n = n * 10 + (c - u'0');
            }
            return n;
        };
        if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
            const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
            if (y >= 0 && m >= 0 && d >= 0)
                return QDate(y, m, d);
        }
    }
    return value.toDate();
}

} // namespace

IndexListModel::IndexListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int IndexListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int IndexListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString IndexListModel::formatDate(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, QStringLiteral("dd/MMM/yyyy")) : QString();
}

QVariant IndexListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &r = m_rows.at(index.row());
    switch (index.column()) {
    case ColIndexID: return QString::number(r.id);
    case ColTitle1: return r.title1;
    case ColTitle2: return r.title2;
    case ColDocDate: return formatDate(r.docDate);
    case ColFollowup: return formatDate(r.followup);
    case ColBookmark: return r.bookmark;
    default: return QVariant();
    }
}

QVariant IndexListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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

void IndexListModel::fill(RecordSet &rs)
{
    beginResetModel();
    m_rows.clear();
    while (rs.next()) {
        Row r;
        r.id = rs.value(0).toInt();
        r.title1 = TrimSpaces(rs.value(1).toString());
        r.title2 = TrimSpaces(rs.value(2).toString());
        r.docDate = storedDate(rs.value(3));
        r.followup = storedDate(rs.value(4));
        r.bookmark = TrimSpaces(rs.value(5).toString());
        m_rows.append(std::move(r));
    }
    endResetModel();
}

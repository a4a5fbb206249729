#pragma once
#include "index/PackedRows.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QByteArrayView>
#include <array>

// One record found by the search, as the result list shows it.
struct SearchResultRow
{
    int indexId = 0;
    QDate docDate;
    QDate followupDate;
    QString title1, title2, bookmark, remarks, fileNumber, filePath; // trimmed
};

// The rows found, held packed (PackedRows with the six texts).
class SearchResultRows
{
public:
    enum Text { Title1, Title2, Bookmark, Remarks, FileNumber, FilePath, TextCount };
    void append(const SearchResultRow &row);
    // The same from UTF-8 texts, in the order of Text.
    void append(qint32 indexId, const QDate &docDate, const QDate &followupDate,
                const std::array<QByteArrayView, TextCount> &texts)
    {
        m_rows.append(indexId, docDate, followupDate, {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]});
    }
    int size() const { return m_rows.size(); }
    SearchResultRow at(int row) const;
    int indexId(int row) const { return m_rows.id(row); }
    QDate docDate(int row) const { return m_rows.day1(row); }
    QDate followupDate(int row) const { return m_rows.day2(row); }
    QString text(int row, Text which) const { return m_rows.text(row, which); }

private:
    PackedRows m_rows{TextCount};
};

// The search window's result list: nine columns (0 IndexID and 8 File Path
// are hidden by the view). Filled in one pass; dates are formatted when shown.
class SearchResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColIndexID, ColTitle1, ColTitle2, ColDocDate, ColFollowupDate, ColBookmark,
                  ColRemark, ColFileNo, ColFilePath, ColumnCount };

    explicit SearchResultModel(QObject *parent = nullptr);

    void setRows(SearchResultRows rows);
    void clear() { setRows({}); }
    const SearchResultRows &rows() const { return m_rows; }

    // The text a cell shows.
    QString text(int row, int column) const;
    // A day as the list shows it: "07/Mar/2010".
    QString dateText(const QDate &date) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SearchResultRows m_rows;
    QStringList m_months; // abbreviated month names of the locale, 1..12 at 0..11
};

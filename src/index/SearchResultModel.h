#pragma once
#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

// One record found by the search, as the result list shows it.
struct SearchResultRow
{
    int indexId = 0;
    QDate docDate;
    QDate followupDate;
    QString title1, title2, bookmark, remarks, fileNumber, filePath; // trimmed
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

    void setRows(std::vector<SearchResultRow> rows);
    void clear() { setRows({}); }
    const std::vector<SearchResultRow> &rows() const { return m_rows; }

    // The text a cell shows.
    QString text(int row, int column) const;
    // A day as the list shows it: "07/Mar/2010".
    QString dateText(const QDate &date) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<SearchResultRow> m_rows;
    QStringList m_months; // abbreviated month names of the locale, 1..12 at 0..11
};

#pragma once
#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QByteArrayView>
#include <array>
#include <limits>
#include <vector>

// One record found by the search, as the result list shows it.
struct SearchResultRow
{
    int indexId = 0;
    QDate docDate;
    QDate followupDate;
    QString title1, title2, bookmark, remarks, fileNumber, filePath; // trimmed
};

// The rows found, held packed: per row its identifier, its two days and one
// block with its six texts in UTF-8, so that a million rows cost little more
// than their texts.
class SearchResultRows
{
public:
    void append(const SearchResultRow &row);
    enum Text { Title1, Title2, Bookmark, Remarks, FileNumber, FilePath, TextCount };
    // The same from UTF-8 texts, in the order of Text.
    void append(qint32 indexId, const QDate &docDate, const QDate &followupDate,
                const std::array<QByteArrayView, TextCount> &texts);
    int size() const { return int(m_rows.size()); }
    SearchResultRow at(int row) const;
    int indexId(int row) const { return m_rows[size_t(row)].id; }
    QDate docDate(int row) const { return day(m_rows[size_t(row)].docDay); }
    QDate followupDate(int row) const { return day(m_rows[size_t(row)].followupDay); }
    QString text(int row, Text which) const;

private:
    static constexpr qint32 kNoDay = std::numeric_limits<qint32>::min();
    static QDate day(qint32 julian) { return julian == kNoDay ? QDate() : QDate::fromJulianDay(julian); }
    struct Packed
    {
        qint32 id;
        qint32 docDay;
        qint32 followupDay;
        quint32 chunk;
        quint32 offset;
    };
    static constexpr qsizetype kChunk = 1 << 20;
    std::vector<Packed> m_rows;
    std::vector<QByteArray> m_chunks; // blocks of texts, each row's texts whole in one block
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

#pragma once
#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QVector>

class RecordSet;

// The rows of the index window's record list, kept in one plain array so
// that a list of some hundred thousand records fills and scrolls quickly.
// Column 0 holds the record's IndexID as text; the view hides it.
class IndexListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColIndexID, ColTitle1, ColTitle2, ColDocDate, ColFollowup, ColBookmark, ColumnCount };

    struct Row
    {
        qint32 id = 0;
        QString title1;
        QString title2;
        QDate docDate;
        QDate followup;
        QString bookmark;
    };

    explicit IndexListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Replaces the rows with those of the result set, read in one pass.
    void fill(RecordSet &rs);

    // A date in the list's form: two-digit day, abbreviated month, year.
    static QString formatDate(const QDate &date);

private:
    QVector<Row> m_rows;
};

#pragma once
#include "index/PackedRows.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QString>

class RowReader;

// The rows of the index window's record list, kept packed so that a list of
// a million records fills and scrolls quickly and stays small.
// Column 0 holds the record's IndexID as text; the view hides it.
class IndexListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColIndexID, ColTitle1, ColTitle2, ColDocDate, ColFollowup, ColBookmark, ColumnCount };

    explicit IndexListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Empties the list.
    void clear();
    // Replaces the rows with those of the reader, read in one pass. A row
    // whose dates are no days ends the reading with "Type mismatch", the
    // answer; the rows read before it stay.
    QString fill(RowReader &rs);

    // The statement whose rows fill the list, newest document first.
    static QString query();

    // A date in the list's form: two-digit day, abbreviated month, year.
    static QString formatDate(const QDate &date);

private:
    enum Text { TextTitle1, TextTitle2, TextBookmark, TextCount };
    PackedRows m_rows{TextCount};
};

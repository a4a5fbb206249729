#pragma once
#include "app/EditorWindow.h"
#include "index/PackedRows.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QVector>
#include <memory>

class RowReader;

namespace Ui {
class frmIndexDocument;
}

// The rows of the index window's record list, kept in one plain array so
// that a list of some hundred thousand records fills and scrolls quickly.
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
    // Replaces the rows with those of the reader, read in one pass; on a
    // failure the rows read so far stay.
    void fill(RowReader &rs);

    // A date in the list's form: two-digit day, abbreviated month, year.
    static QString formatDate(const QDate &date);

private:
    PackedRows m_rows{3}; // Title1, Title2, Bookmark
};

// The index entry window: one index record (dates, classification, titles,
// the file's path, the paper file, bookmark and remarks) per document.
class frmIndexDocument : public EditorWindow
{
    Q_OBJECT
public:
    explicit frmIndexDocument(QWidget *parent = nullptr);
    ~frmIndexDocument() override;

    void ShowList() override;

public slots:
    // The button row; index 4 is Browse.
    void cmd_Click(int index) override;
    void cboDocCategory_Click();
    void cboDocSubCategory_Click();
    // Fills the file path through the file dialog.
    void Browse();

protected:
    QAbstractItemView *recordList() const override;
    void FillRecordList() override;
    bool selectedListId(int *id) const override;
    bool ReadRecord(int id, bool *found, QString *error) override;
    bool ValidateFields() override;
    QString KeyField() const override;
    QString KeySource() const override;
    bool WriteRecord(QString *error) override;
    void ClearOtherFields() override;

private:
    // Window load after the prologue: captions, the boxes' entries.
    void LoadWindow();
    void SetCaptions();
    void FillListView();

    std::unique_ptr<Ui::frmIndexDocument> ui;
    IndexListModel *m_listModel = nullptr;
};

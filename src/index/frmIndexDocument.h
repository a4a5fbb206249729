#pragma once
#include "app/EditorWindow.h"

#include <memory>

class IndexListModel;

namespace Ui {
class frmIndexDocument;
}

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

#pragma once
#include "app/EditorWindow.h"

#include <memory>

namespace Ui {
class frmFile;
}

// The register of paper files (table "File"): file number and particulars,
// a report-view record list, and Print List for the printed file list.
class frmFile : public EditorWindow
{
    Q_OBJECT
public:
    explicit frmFile(QWidget *parent = nullptr);
    ~frmFile() override;

    // 0 Reset, 1 Edit, 2 Save, 3 Close, 4 Print List.
    void cmd_Click(int index) override;

public slots:
    void lstFile_DblClick() { ListDblClick(); }
    // Previews the list of all stored files; the window's fields play no part.
    void PrintList();

protected:
    QAbstractItemView *recordList() const override;
    void FillRecordList() override { FillListView(); }
    bool selectedListId(int *id) const override;
    bool ReadRecord(int id, bool *found, QString *error) override;
    bool ValidateFields() override;
    bool CheckDuplicate(bool *duplicate, QString *error) override;
    QString DuplicateMessage() const override;
    QString KeyField() const override;
    QString KeySource() const override;
    bool WriteRecord(QString *error) override;

private:
    void Form_Load();
    // Fills lstFile with every file, ordered by file number; the first,
    // hidden column holds the FileID.
    void FillListView();

    std::unique_ptr<Ui::frmFile> ui;
};

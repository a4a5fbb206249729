#pragma once
#include "app/EditorWindow.h"

namespace Ui {
class frmDocType;
}

// The document types: one name per type.
class frmDocType : public EditorWindow
{
    Q_OBJECT
public:
    explicit frmDocType(QWidget *parent = nullptr);
    ~frmDocType() override;

private:
    void Form_Load();

    QAbstractItemView *recordList() const override;
    void FillRecordList() override;
    bool ReadRecord(int id, bool *found, QString *error) override;
    bool ValidateFields() override;
    bool IsDuplicate() override;
    QString DuplicateMessage() const override;
    QString KeyField() const override;
    QString KeySource() const override;
    bool WriteRecord(QString *error) override;

    Ui::frmDocType *ui;
};

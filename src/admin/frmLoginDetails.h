#pragma once
#include "app/EditorWindow.h"

#include <memory>

class QCheckBox;

namespace Ui {
class frmLoginDetails;
}

// The users who may log in, with their rights: one of "Only View",
// "Save data" and "Modify data" per user. Users are never deleted.
class frmLoginDetails : public EditorWindow
{
    Q_OBJECT
public:
    explicit frmLoginDetails(QWidget *parent = nullptr);
    ~frmLoginDetails() override;

public slots:
    void chkView_Click();
    void chkAdd_Click();
    void chkEdit_Click();
    void lblView_Click();
    void lblSave_Click();
    void lblModify_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *recordList() const override;
    void FillRecordList() override;
    bool ReadRecord(int id, bool *found, QString *error) override;
    bool ValidateFields() override;
    bool PrepareSave(QString *error) override;
    bool CheckDuplicate(bool *duplicate, QString *error) override;
    QString DuplicateMessage() const override;
    QString KeyField() const override;
    QString KeySource() const override;
    bool WriteRecord(QString *error) override;
    void ClearOtherFields() override;
    void ResetDefaults() override;

    // A ticked box clears the other two; a cleared one changes nothing else.
    void RightTicked(QCheckBox *box);

    std::unique_ptr<Ui::frmLoginDetails> ui;
    // The hash of the typed password, made before the save's transaction;
    // empty when the box is empty (a loaded user keeps the stored one).
    QString m_passwordHash;
};

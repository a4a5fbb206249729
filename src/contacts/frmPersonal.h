#pragma once
#include "app/ChildForm.h"

#include <QList>
#include <memory>

class QLineEdit;

namespace Ui {
class frmPersonal;
}

// The owner's personal details: the one row of table Personal (ID 1), and
// the two letterheads printed from it.
class frmPersonal : public ChildForm
{
    Q_OBJECT
public:
    explicit frmPersonal(QWidget *parent = nullptr);
    ~frmPersonal() override;

    // Whether the details are stored: read when the window loads, set by a
    // successful save. Decides the rights rule like a loaded record does.
    bool recordExists() const { return mRecordExists; }

public slots:
    // 0 Reset, 1 Save, 2 Close, 3 Print Letterhead.
    void cmd_Click(int index);
    // Empties the boxes; nothing else.
    void ResetForm();
    void ClearFields();
    // Stores the boxes as the row with ID 1 and closes the window.
    void SaveRecord();
    // Shows both letterheads on the details as stored.
    void PrintLetterhead();

protected:
    // Esc presses Close (cmd_2).
    void EscapePressed() override;

private:
    void Form_Load();
    void LoadRecord();
    // The boxes in the order of the columns FullName .. Email.
    QList<QLineEdit *> boxes() const;

    bool mRecordExists = false;
    std::unique_ptr<Ui::frmPersonal> ui;
};

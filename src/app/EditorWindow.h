#pragma once
#include "app/ChildForm.h"

class QAbstractItemView;
class QListWidget;

// The shape every editor window shares: an entry area, a record list that is
// hidden until Edit fills it, and a row of buttons cmd_0.. handled by index
// (0 Reset, 1 Edit, 2 Save, 3 Close; 4 and up are the window's own).
//
// A window derives from this class, builds its controls (buttons named
// "cmd_0", "cmd_1", ...), calls setupEditor() at the end of its constructor
// and supplies the hooks below. The base class runs the save sequence:
// rights, validation, the slow preparation, open, begin, duplicate check,
// new key, write, commit, release and report, reset.
class EditorWindow : public ChildForm
{
    Q_OBJECT
public:
    explicit EditorWindow(QWidget *parent = nullptr);

    bool editMode() const { return mEditMode; }
    int recordId() const { return mRecordID; }

public slots:
    // The one handler of the button row. A window with buttons of its own
    // (index 4 and up) overrides it and passes the others on.
    virtual void cmd_Click(int index);
    void ResetForm();
    void ClearFields();
    // Edit: fills and shows the record list. A window whose Edit differs
    // (clears the fields first, shows the list also without a connection)
    // overrides it.
    virtual void ShowList();
    void LoadRecord(int id);
    void SaveRecord();
    // Double-click on the record list: loads the selected entry, if any.
    void ListDblClick();

protected:
    // Wires the buttons cmd_N, no default button; hides the list; applies
    // the text boxes' rules (ApplyTextLimits).
    void setupEditor();
    // Esc presses Close (cmd_3).
    void EscapePressed() override;

    // --- hooks ---
    // The record list widget (hidden until Edit).
    virtual QAbstractItemView *recordList() const = 0;
    // Shows the record list (Edit) or hides it (Reset, a load). A window whose
    // list sits in a panel of its own shows and hides the panel.
    virtual void ShowRecordList(bool shown);
    // Fills the record list (on gConnection, already open).
    virtual void FillRecordList() = 0;
    // The identifier of the selected list entry; false when none is selected.
    virtual bool selectedListId(int *id) const;
    // Reads the stored row with key id into the fields (gConnection open).
    // Sets *found; answers false (after its own message) on failure.
    virtual bool ReadRecord(int id, bool *found, QString *error) = 0;
    // Step 2: tests the required fields in order; shows the first failure's
    // message and answers false.
    virtual bool ValidateFields() = 0;
    // After validation, before the connection opens and the transaction
    // begins: slow work that WriteRecord needs (hashing a password), so that
    // no lock is held meanwhile. Answers false with *error to stop the save.
    virtual bool PrepareSave(QString *error)
    {
        Q_UNUSED(error);
        return true;
    }
    // Step 5, on gConnection inside the save's transaction: sets *duplicate
    // when the stored name is held by another row, or answers false with
    // *error when the look-up fails, and the save is rolled back with that
    // error. Default: no check.
    virtual bool CheckDuplicate(bool *duplicate, QString *error)
    {
        Q_UNUSED(error);
        *duplicate = false;
        return true;
    }
    virtual QString DuplicateMessage() const { return QString(); }
    // Step 6: the key column and the table for GetNextID.
    virtual QString KeyField() const = 0;
    virtual QString KeySource() const = 0;
    // Step 7: inserts (editMode() false) or updates the row mRecordID.
    virtual bool WriteRecord(QString *error) = 0;
    // Called after ClearFields cleared the text and combo boxes, for any
    // further field of the window.
    virtual void ClearOtherFields() {}
    // Called at the end of ResetForm, for fields whose state for a new record
    // is not empty (a box ticked by default).
    virtual void ResetDefaults() {}

    // Helpers for WriteRecord: run the statement; an update must change
    // exactly one row, else the record was removed meanwhile.
    bool insertRow(const QString &sql, const QVariantList &params, QString *error);
    bool updateRow(const QString &sql, const QVariantList &params, QString *error);

    // The rights rule: true when the current user may save; shows the refusal.
    bool CheckRights() const;

    bool mEditMode = false;
    int mRecordID = 0;

private:
    // Step 6: the largest stored key plus one, or 1 for an empty table; false
    // with the error when it cannot be read or lies beyond the largest key
    // its column can hold.
    bool NextRecordId(int *id, QString *error);
};

// The rights rule of every save: the level "User" saves nothing, and a stored
// record is changed only at the level "Modify". Shows the refusal and answers
// false, or answers true.
bool CheckSaveRights(bool storedRecord);

// The record list of most editors: a list box whose item data is the key.
bool listWidgetSelectedId(const QListWidget *list, int *id);

/*
 * Runs the editor window's shared behaviour: button wiring, reset, the record list, loading and
 * the save sequence, calling the virtual hooks that a derived window supplies. The cmd_N buttons
 * reach cmd_Click, which leads to ResetForm, ShowList, SaveRecord or CloseWindow; a double-click
 * on the list leads to LoadRecord. All database work goes through the shared gConnection, and each
 * path that opens it with OpenConnection closes it again, failures included. SaveRecord does its
 * database work inside one transaction, from beginSave to commit or rollback. mEditMode and
 * mRecordID together tell whether the fields hold a stored record, and which one.
 */
#include "app/EditorWindow.h"

#include "data/Connection.h"
#include "data/GenMod.h"
#include "data/Rights.h"
#include "platform/ClickComboBox.h"
#include "platform/MessageBox.h"
#include "platform/TextBoxes.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

EditorWindow::EditorWindow(QWidget *parent)
    : ChildForm(parent)
{
}

void EditorWindow::setupEditor()
{
    ApplyTextLimits(this);
    // Buttons are looked up by consecutive names from cmd_0, and the first missing number ends the
    // loop. With cmd_0, cmd_1 and cmd_3, for example, cmd_3 is never wired.
    for (int i = 0;; ++i) {
        auto *button = findChild<QPushButton *>(QStringLiteral("cmd_%1").arg(i));
        if (!button)
            break;
        // With no default or auto-default button, Enter in a text box presses nothing.
        button->setAutoDefault(false);
        button->setDefault(false);
        // i is captured by value, so each button reports its own index.
        connect(button, &QPushButton::clicked, this, [this, i] { cmd_Click(i); });
    }
    ShowRecordList(false);
    if (QAbstractItemView *list = recordList()) {
        list->setToolTip(QStringLiteral("Double click a record to edit"));
        ConnectListDoubleClick(list, [this] { ListDblClick(); });
    }
    mEditMode = false;
    mRecordID = 0;
}

void EditorWindow::EscapePressed()
{
    // Esc goes through cmd_Click rather than straight to CloseWindow, so a window that overrides
    // cmd_Click for index 3 also changes what Esc does.
    cmd_Click(3);
}

void EditorWindow::cmd_Click(int index)
{
    switch (index) {
    case 0:
        ResetForm();
        // Focus moves only after the reset, so it lands on a box that is already cleared.
        FocusFirstTextBox();
        break;
    case 1: ShowList(); break;
    case 2: SaveRecord(); break;
    case 3: CloseWindow(); break;
    default: break;
    }
}

void EditorWindow::ShowRecordList(bool shown)
{
    if (QAbstractItemView *list = recordList())
        list->setVisible(shown);
}

void EditorWindow::ResetForm()
{
    ShowRecordList(false);
    ClearFields();
    mEditMode = false;
    ResetDefaults();
}

void EditorWindow::ClearFields()
{
    // findChildren searches the whole widget tree below this window, not just its direct children.
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        // The line edits inside combo boxes and spin boxes belong to them.
        if (qobject_cast<QComboBox *>(edit->parentWidget()) || qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            continue;
        edit->clear();
    }
    for (QTextEdit *edit : findChildren<QTextEdit *>())
        edit->clear();
    for (QPlainTextEdit *edit : findChildren<QPlainTextEdit *>())
        edit->clear();
    for (QComboBox *combo : findChildren<QComboBox *>())
        combo->setCurrentIndex(-1);
    ClearOtherFields();
    // Only the key is zeroed here; ResetForm clears mEditMode as well.
    mRecordID = 0;
}

void EditorWindow::ShowList()
{
    // When the connection cannot be opened, the list is neither refilled nor shown.
    if (!OpenConnection())
        return;
    FillRecordList();
    CloseConnection();
    ShowRecordList(true);
}

bool EditorWindow::selectedListId(int *id) const
{
    return listWidgetSelectedId(qobject_cast<const QListWidget *>(recordList()), id);
}

bool listWidgetSelectedId(const QListWidget *list, int *id)
{
    // Returns false and leaves *id untouched in three cases: the record list is not a QListWidget
    // (null after the cast), the list is empty, or it has no current item that is also selected.
    if (!list || list->count() == 0)
        return false;
    const QListWidgetItem *item = list->currentItem();
    if (!item || !item->isSelected())
        return false;
    *id = item->data(Qt::UserRole).toInt();
    return true;
}

void EditorWindow::ListDblClick()
{
    int id = 0;
    if (selectedListId(&id))
        LoadRecord(id);
}

void EditorWindow::LoadRecord(int id)
{
    if (!OpenConnection())
        return;
    bool found = false;
    QString error;
    // ReadRecord shows its own message before failing, so a second box appears only when it also
    // filled error.
    if (!ReadRecord(id, &found, &error)) {
        CloseConnection();
        if (!error.isEmpty())
            Msg::exclamation(error);
        return;
    }
    // When the row is not found, edit mode and the key keep their previous values, yet the list is
    // still hidden below.
    if (found) {
        mEditMode = true;
        mRecordID = id;
    }
    CloseConnection();
    ShowRecordList(false);
}

bool CheckSaveRights(bool storedRecord)
{
    // Levels are compared exactly, letter case included. Any level other than "User", an empty one
    // included, passes this first test. Changing a stored record then needs exactly "Modify".
    if (gUserRights == QLatin1String("User")) {
        Msg::exclamation(QStringLiteral("You donot have rights to Save or Modify data."));
        return false;
    }
    if (storedRecord && gUserRights != QLatin1String("Modify")) {
        Msg::exclamation(QStringLiteral("You donot have rights to Modify data."));
        return false;
    }
    return true;
}

bool EditorWindow::CheckRights() const
{
    // mEditMode stands for whether the fields hold a stored record, which only "Modify" may
    // change.
    return CheckSaveRights(mEditMode);
}

void EditorWindow::SaveRecord()
{
    // 1. Rights, 2. validation.
    if (!CheckRights())
        return;
    // Both checks run before the connection opens, so a refused or invalid entry never touches the
    // database.
    if (!ValidateFields())
        return;
    QString error;
    if (!PrepareSave(&error)) {
        Msg::critical(error);
        return;
    }
    // 3. Open, 4. begin.
    if (!OpenConnection())
        return;
    // error is captured by reference, so the message is whatever the failing step wrote. The kind
    // of failure is read before the rollback and close.
    auto fail = [&] {
        // A unique key that refused the row: another workstation saved the
        // same name meanwhile.
        const bool duplicate = gConnection && gConnection->lastFailureWasDuplicate()
            && !DuplicateMessage().isEmpty();
        // Another workstation held the lock for longer than a save waits.
        const bool lockWait = gConnection && gConnection->lastFailureWasLockWait();
        if (gConnection)
            gConnection->rollbackTrans();
        CloseConnection();
        // A duplicate-key failure is shown as the window's duplicate message only when the window
        // has one; otherwise the raw error is shown as critical.
        if (duplicate)
            Msg::exclamation(DuplicateMessage());
        else if (lockWait)
            Msg::exclamation(error);
        else
            Msg::critical(error);
    };
    // beginSave receives the key table from KeySource.
    if (!gConnection->beginSave(KeySource(), &error)) {
        fail();
        return;
    }
    // 5. Duplicate check; a look-up that fails fails the save.
    bool duplicate = false;
    if (!CheckDuplicate(&duplicate, &error)) {
        fail();
        return;
    }
    // A duplicate found by the check is not an error: the save is rolled back and the window's own
    // message is shown as an exclamation.
    if (duplicate) {
        gConnection->rollbackTrans();
        CloseConnection();
        Msg::exclamation(DuplicateMessage());
        return;
    }
    // 6. New key.
    if (!mEditMode) {
        int next = 0;
        if (!NextRecordId(&next, &error)) {
            fail();
            return;
        }
        mRecordID = next;
    }
    // 7. Write, 8. commit.
    if (!WriteRecord(&error) || !gConnection->commitTrans(&error)) {
        fail();
        return;
    }
    // 9. Release and report, 10. reset.
    CloseConnection();
    Msg::information(QStringLiteral("Saved Successfully."));
    // ResetForm clears edit mode and the key, so the next save inserts a new row.
    ResetForm();
    FocusFirstTextBox();
}

bool EditorWindow::insertRow(const QString &sql, const QVariantList &params, QString *error)
{
    // Without a connection this returns false and leaves *error unset.
    return gConnection && gConnection->execute(sql, params, error);
}

bool EditorWindow::updateRow(const QString &sql, const QVariantList &params, QString *error)
{
    int rows = 0;
    if (!gConnection || !gConnection->execute(sql, params, error, &rows))
        return false;
    // Any count other than one fails: 0 rows or 2 rows both give this message.
    if (rows != 1) {
        *error = QStringLiteral("The record could not be saved: it was removed by another user.");
        return false;
    }
    return true;
}

bool EditorWindow::NextRecordId(int *id, QString *error)
{
    RecordSet rs;
    // KeyField and KeySource are joined into the statement text; nothing is passed as a parameter.
    const QString sql = QStringLiteral("SELECT Max(") + KeyField() + QStringLiteral(") FROM ") + KeySource();
    if (!rs.open(gConnection, sql, {}, error))
        return false;
    // An empty result, or a NULL maximum from an empty table, gives a null variant, which leaves
    // next at 1.
    const QVariant largest = rs.next() ? rs.value(0) : QVariant();
    qint64 next = 1;
    if (!largest.isNull()) {
        bool ok = false;
        // For example, a stored maximum of 41 gives 42. A value that does not convert to a number,
        // such as a text key, sets ok to false.
        next = largest.toLongLong(&ok) + 1;
        if (!ok) {
            *error = QStringLiteral("Type mismatch");
            return false;
        }
    }
    // The bound is checked while the value is still 64-bit, before it is narrowed to int.
    if (next > MaxKey(KeyField())) {
        *error = QStringLiteral("Overflow");
        return false;
    }
    *id = static_cast<int>(next);
    return true;
}

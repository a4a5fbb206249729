/*
 * Edits the Logins table: lists users by name, loads one into a name box, an always-empty password
 * box and three right boxes kept to at most one tick, then validates, rejects case-insensitive
 * duplicate names, hashes any typed password and inserts or updates the row. The private overrides
 * are hooks that the EditorWindow base calls; PrepareSave fills m_passwordHash, which WriteRecord
 * then reads, so a save needs them in that order. Each right box's toggled signal runs
 * RightTicked, whether the user or the code changes it.
 */
#include "admin/frmLoginDetails.h"
#include "ui_frmLoginDetails.h"

#include "app/ChildWindow.h"
#include "data/Connection.h"
#include "data/GenMod.h"
#include "data/Passwords.h"
#include "data/Rights.h"
#include "platform/MessageBox.h"
#include "platform/TextBoxes.h"
#include "platform/PasswordBox.h"

#include <QMouseEvent>

namespace {
// A right flag of a stored row counts only when it holds the number 1.
bool flagSet(const QVariant &value)
{
    // A null or non-numeric value converts with ok false and counts as unset, and so do numbers
    // such as 2 or -1.
    bool ok = false;
    return value.toLongLong(&ok) == 1 && ok;
}

// Gives the 0 or 1 that WriteRecord stores in the View, Save and Modify columns.
int flag(const QCheckBox *box) { return box->isChecked() ? 1 : 0; }
} // namespace

frmLoginDetails::frmLoginDetails(QWidget *parent)
    : EditorWindow(parent)
    , ui(std::make_unique<Ui::frmLoginDetails>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    SetPasswordBox(ui->txtPassword);

    // toggled fires for changes made by code as well, so the setChecked calls in ReadRecord,
    // ClearOtherFields and ResetDefaults also pass through RightTicked.
    connect(ui->chkView, &QCheckBox::toggled, this, &frmLoginDetails::chkView_Click);
    connect(ui->chkAdd, &QCheckBox::toggled, this, &frmLoginDetails::chkAdd_Click);
    connect(ui->chkEdit, &QCheckBox::toggled, this, &frmLoginDetails::chkEdit_Click);
    // The labels send their events to eventFilter below, which turns a left click on one into its
    // lbl*_Click.
    for (QLabel *label : {ui->lblView, ui->lblSave, ui->lblModify})
        label->installEventFilter(this);

    setupEditor();
    // The keyboard order begins with the buttons from the right, so the
    // window opens with the focus on Close.
    ui->cmd_3->setFocus();
}

frmLoginDetails::~frmLoginDetails() = default;

void frmLoginDetails::RightTicked(QCheckBox *box)
{
    // Clearing a box changes nothing else, so all three can end up unticked; ValidateFields
    // rejects that case.
    if (!box->isChecked())
        return;
    // Each box cleared here emits toggled(false), and its handler returns at once at the check
    // above, so the calls do not loop.
    for (QCheckBox *other : {ui->chkView, ui->chkAdd, ui->chkEdit})
        if (other != box)
            other->setChecked(false);
}

void frmLoginDetails::chkView_Click() { RightTicked(ui->chkView); }
void frmLoginDetails::chkAdd_Click() { RightTicked(ui->chkAdd); }
void frmLoginDetails::chkEdit_Click() { RightTicked(ui->chkEdit); }

// A click on a label toggles its box, which then runs its own click handling.
void frmLoginDetails::lblView_Click() { ui->chkView->toggle(); }
void frmLoginDetails::lblSave_Click() { ui->chkAdd->toggle(); }
void frmLoginDetails::lblModify_Click() { ui->chkEdit->toggle(); }

bool frmLoginDetails::eventFilter(QObject *watched, QEvent *event)
{
    // A click counts only when the left button is released inside the label; a press that is
    // dragged off the label and released outside it does nothing.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *label = static_cast<QWidget *>(watched);
        if (label->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            if (watched == ui->lblView)
                lblView_Click();
            else if (watched == ui->lblSave)
                lblSave_Click();
            else if (watched == ui->lblModify)
                lblModify_Click();
        }
    }
    // The event is passed on to the base class even after it has been handled as a click.
    return EditorWindow::eventFilter(watched, event);
}

QAbstractItemView *frmLoginDetails::recordList() const { return ui->lstUsers; }

void frmLoginDetails::FillRecordList()
{
    // By the stored form of the name, descending; each entry shows the name
    // in the clear.
    FillUserList(QStringLiteral("UserID, UserName"),
                 QStringLiteral("Logins ORDER BY casefold(UserName) DESC, UserName DESC, UserID DESC"), ui->lstUsers);
}

bool frmLoginDetails::ReadRecord(int id, bool *found, QString *error)
{
    // Returns false only when the query fails; a missing row returns true with found set to false.
    RecordSet rs;
    if (!rs.open(gConnection,
                 QStringLiteral("SELECT UserName, \"View\", \"Save\", Modify FROM Logins WHERE UserID = ?"), {id},
                 error))
        return false;
    *found = rs.next();
    if (!*found)
        return true;
    SetStoredText(ui->txtUserName, ScrambleText(TrimSpaces(rs.value(0).toString())));
    // The stored password is a hash and is never shown: the box stays empty,
    // and a save with an empty box keeps the stored password.
    ui->txtPassword->clear();
    // In this order, each running its box's click handling: of several set
    // flags the last one stays ticked.
    ui->chkView->setChecked(flagSet(rs.value(1)));
    ui->chkAdd->setChecked(flagSet(rs.value(2)));
    ui->chkEdit->setChecked(flagSet(rs.value(3)));
    return true;
}

// The checks run in this order, and the first one that fails shows its message and stops the save.
bool frmLoginDetails::ValidateFields()
{
    // A user may not grant more than their own rights.
    if (ui->chkEdit->isChecked() && gUserRights != QLatin1String("Modify")) {
        Msg::exclamation(QStringLiteral("You donot have rights to Modify data."));
        return false;
    }
    if (TrimSpaces(ui->txtUserName->text()).isEmpty()) {
        Msg::exclamation(QStringLiteral("Please specify User name."));
        return false;
    }
    // Only a new user needs a password, and a password of spaces counts as none.
    if (!mEditMode && TrimSpaces(ui->txtPassword->text()).isEmpty()) {
        Msg::exclamation(QStringLiteral("Please specify Password."));
        return false;
    }
    if (!ui->chkView->isChecked() && !ui->chkAdd->isChecked() && !ui->chkEdit->isChecked()) {
        Msg::exclamation(QStringLiteral("Please specify Data rights."));
        return false;
    }
    return true;
}

bool frmLoginDetails::CheckDuplicate(bool *duplicate, QString *error)
{
    // The name is compared in its stored form, with casefold on both sides; in edit mode the row's
    // own ID is left out, so changing only the case of a user's own name is not reported as a
    // duplicate.
    const QString name = ScrambleText(TrimSpaces(ui->txtUserName->text()));
    RecordSet rs;
    const bool ok = mEditMode
        ? rs.open(gConnection,
                  QStringLiteral("SELECT UserID FROM Logins WHERE casefold(UserName) = casefold(?) AND UserID <> ?"),
                  {name, mRecordID}, error)
        : rs.open(gConnection, QStringLiteral("SELECT UserID FROM Logins WHERE casefold(UserName) = casefold(?)"),
                  {name}, error);
    if (!ok)
        return false;
    *duplicate = rs.next();
    return true;
}

QString frmLoginDetails::DuplicateMessage() const { return QStringLiteral("Duplicate username not allowed."); }

QString frmLoginDetails::KeyField() const { return QStringLiteral("UserID"); }

QString frmLoginDetails::KeySource() const { return QStringLiteral("Logins"); }

bool frmLoginDetails::PrepareSave(QString *error)
{
    // Hashing takes a noticeable moment: it is done before the save takes
    // the users' lock.
    m_passwordHash.clear();
    // The password is trimmed before hashing, so "  abc " is stored as the hash of "abc".
    const QString password = TrimSpaces(ui->txtPassword->text());
    if (!password.isEmpty() && !Passwords::hash(password, &m_passwordHash)) {
        *error = QStringLiteral("The password could not be stored.");
        return false;
    }
    return true;
}

bool frmLoginDetails::WriteRecord(QString *error)
{
    const QString name = ScrambleText(TrimSpaces(ui->txtUserName->text()));
    // For a new user the hash is never empty here, because ValidateFields required a password and
    // PrepareSave hashed it.
    const QString &hash = m_passwordHash;
    const int view = flag(ui->chkView), save = flag(ui->chkAdd), modify = flag(ui->chkEdit);
    // The new row takes mRecordID as its key, and UpdatedBy records the logged-in user.
    if (!mEditMode)
        return insertRow(QStringLiteral("INSERT INTO Logins (UserID, UserName, Password, \"View\", \"Save\", Modify, "
                                        "UpdatedBy) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {mRecordID, name, hash, view, save, modify, int(gUserID)}, error);
    // An empty hash means the box was left empty, so this update leaves the Password column alone.
    if (hash.isEmpty())
        return updateRow(QStringLiteral("UPDATE Logins SET UserName = ?, \"View\" = ?, \"Save\" = ?, Modify = ?, "
                                        "UpdatedBy = ? WHERE UserID = ?"),
                         {name, view, save, modify, int(gUserID), mRecordID}, error);
    return updateRow(QStringLiteral("UPDATE Logins SET UserName = ?, Password = ?, \"View\" = ?, \"Save\" = ?, "
                                    "Modify = ?, UpdatedBy = ? WHERE UserID = ?"),
                     {name, hash, view, save, modify, int(gUserID), mRecordID}, error);
}

void frmLoginDetails::ClearOtherFields()
{
    for (QCheckBox *box : {ui->chkView, ui->chkAdd, ui->chkEdit})
        box->setChecked(false);
}

void frmLoginDetails::ResetDefaults()
{
    // Ticking View clears the other two boxes through RightTicked, so a new user starts with Only
    // View.
    ui->chkView->setChecked(true);
}

/*
 * Edits the single row of table Personal, with ID 1, and prints the letterheads. The constructor
 * wires the buttons cmd_0 to cmd_3 to cmd_Click with their index, and then Form_Load notes whether
 * the row exists and loads it. SaveRecord checks the rights and the name, opens a save
 * transaction, and asks again inside it whether the row exists. It then updates or inserts,
 * commits and closes the window. mRecordExists links the load, the rights checks and the save.
 */
#include "contacts/frmPersonal.h"
#include "ui_frmPersonal.h"

#include "app/ChildWindow.h"
#include "app/EditorWindow.h"
#include "contacts/RptLetterHead.h"
#include "data/Connection.h"
#include "data/GenMod.h"
#include "data/Rights.h"
#include "platform/MessageBox.h"
#include "platform/TextBoxes.h"

#include <QPushButton>

frmPersonal::frmPersonal(QWidget *parent)
    : ChildForm(parent)
    , ui(std::make_unique<Ui::frmPersonal>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    ApplyTextLimits(this);
    for (int i = 0; i < 4; ++i) {
        // The four buttons must be named cmd_0 to cmd_3; button i sends index i. Enter presses
        // none of them.
        auto *button = findChild<QPushButton *>(QStringLiteral("cmd_%1").arg(i));
        button->setAutoDefault(false);
        button->setDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { cmd_Click(i); });
    }
    Form_Load();
}

frmPersonal::~frmPersonal() = default;

QList<QLineEdit *> frmPersonal::boxes() const
{
    return {ui->txtName, ui->txtAdd1, ui->txtAdd2, ui->txtAdd3, ui->txtPhone, ui->txtCell, ui->txtFax, ui->txtEmail};
}

void frmPersonal::Form_Load()
{
    if (!OpenConnection())
        return; // the boxes stay empty; a later save inserts the row
    // The answer decides which rights rule a later save applies.
    mRecordExists = RecordExists(QStringLiteral("*"), QStringLiteral("Personal"));
    if (mRecordExists)
        LoadRecord();
    CloseConnection();
}

void frmPersonal::LoadRecord()
{
    RecordSet rs;
    QString error;
    if (!rs.open(gConnection,
                 QStringLiteral("SELECT FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email FROM Personal WHERE ID = ?"),
                 {1}, &error)) {
        Msg::critical(error);
        return;
    }
    // When no row is read and there is no read error, the boxes simply stay empty.
    if (rs.next()) {
        const QList<QLineEdit *> list = boxes();
        for (int i = 0; i < list.size(); ++i)
            SetStoredText(list[i], TrimSpaces(rs.value(i).toString()));
    } else if (!rs.readError().isEmpty()) {
        Msg::critical(rs.readError());
    }
}

void frmPersonal::cmd_Click(int index)
{
    switch (index) {
    case 0:
        ResetForm();
        FocusFirstTextBox();
        break;
    case 1: SaveRecord(); break;
    case 2: CloseWindow(); break;
    case 3: PrintLetterhead(); break;
    default: break;
    }
}

void frmPersonal::EscapePressed()
{
    cmd_Click(2);
}

void frmPersonal::ResetForm()
{
    ClearFields();
}

void frmPersonal::ClearFields()
{
    for (QLineEdit *box : boxes())
        box->clear();
}

void frmPersonal::SaveRecord()
{
    // This first check uses the state known when the window loaded; it is repeated below once the
    // transaction knows better.
    if (!CheckSaveRights(mRecordExists))
        return;
    if (TrimSpaces(ui->txtName->text()).isEmpty()) {
        Msg::exclamation(QStringLiteral("Please specify name."));
        return;
    }
    if (!OpenConnection())
        return;
    QString error;
    auto fail = [&] {
        // Another workstation held the lock for longer than a save waits.
        const bool lockWait = gConnection->lastFailureWasLockWait();
        gConnection->rollbackTrans();
        CloseConnection();
        Msg::show(error, lockWait ? Msg::Icon::Exclamation : Msg::Icon::Critical);
    };
    if (!gConnection->beginSave(QStringLiteral("Personal"), &error)) {
        fail();
        return;
    }
    // Whether the row is stored is decided here, inside the transaction that
    // writes it: another workstation may have stored it since this window
    // loaded. The rights rule applies to that answer.
    bool stored = false;
    {
        RecordSet rs;
        if (!rs.open(gConnection, QStringLiteral("SELECT ID FROM Personal WHERE ID = ?"), {1}, &error)) {
            fail();
            return;
        }
        stored = rs.next();
        if (!rs.readError().isEmpty()) {
            error = rs.readError();
            fail();
            return;
        }
    }
    // The row was stored since this window loaded, so it now counts as existing. A user without
    // "Modify" is stopped, and CheckSaveRights(true) gives the refusal for an existing record.
    if (stored && !mRecordExists) {
        mRecordExists = true;
        if (gUserRights != QLatin1String("Modify")) {
            gConnection->rollbackTrans();
            CloseConnection();
            CheckSaveRights(true);
            return;
        }
    }

    QVariantList values;
    for (const QLineEdit *box : boxes()) {
        const QString text = StoredForm(box->text());
        // An empty box is stored as empty text, not NULL. The eight boxes and the user give nine
        // values, and the ID makes ten for either statement.
        values << (text.isNull() ? QStringLiteral("") : text);
    }
    values << int(gUserID);
    const bool written = stored
        ? gConnection->execute(QStringLiteral("UPDATE Personal SET FullName = ?, Add1 = ?, Add2 = ?, Add3 = ?, "
                                              "Phone = ?, Cell = ?, Fax = ?, Email = ?, UpdatedBy = ? WHERE ID = ?"),
                               values + QVariantList{1}, &error)
        : gConnection->execute(QStringLiteral("INSERT INTO Personal (ID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, "
                                              "Email, UpdatedBy) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                               QVariantList{1} + values, &error);
    // A failed commit goes through fail too, so the transaction is rolled back and the connection
    // closed.
    if (!written || !gConnection->commitTrans(&error)) {
        fail();
        return;
    }
    CloseConnection();
    Msg::information(QStringLiteral("Saved successfully."));
    // The row now exists, so a later save would update it.
    mRecordExists = true;
    CloseWindow();
}

void frmPersonal::PrintLetterhead()
{
    ShowLetterheads();
}

/*
 * Sets up the important-contacts window on the Contacts table. It builds the designed form, sizes
 * the list's columns, and hands SearchListEditor the table's statements, the panel's widgets, the
 * nine boxes, the one required name, an Edit that ticks "Show all", and ShowContactList as the
 * print action.
 */
#include "contacts/frmImpContacts.h"
#include "ui_frmImpContacts.h"

#include "app/ChildWindow.h"
#include "contacts/RptContactList.h"

frmImpContacts::frmImpContacts(QWidget *parent)
    : SearchListEditor(parent)
    , ui(std::make_unique<Ui::frmImpContacts>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    // The phone and cell columns show a full international number whole,
    // measured in the list's own font.
    const int numberWidth =
        ui->lstContacts->fontMetrics().horizontalAdvance(QStringLiteral("+44 (0)20 7946 0958")) + 16;
    // Column 0 is the hidden key; 1 is the name, 2 the phone and 3 the cell, while the e-mail
    // column comes last and stretches.
    ui->lstContacts->setColumnWidth(1, 170);
    ui->lstContacts->setColumnWidth(2, numberWidth);
    ui->lstContacts->setColumnWidth(3, numberWidth);
    setupList({"Contacts", "ContactID", "FullName",
               "SELECT ContactID, FullName, Phone, Cell, Email FROM Contacts",
               "SELECT ContactID, FullName, Phone, Cell, Email FROM Contacts WHERE casefold(FullName)",
               " ORDER BY casefold(FullName), FullName, ContactID",
               "SELECT FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, Remarks FROM Contacts WHERE ContactID = ?",
               "INSERT INTO Contacts (ContactID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, Remarks, "
               "UpdatedBy) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               "UPDATE Contacts SET FullName = ?, Add1 = ?, Add2 = ?, Add3 = ?, Phone = ?, Cell = ?, Fax = ?, "
               "Email = ?, Remarks = ?, UpdatedBy = ? WHERE ContactID = ?",
               QStringLiteral("Duplicate Contact details not allowed.")},
              {ui->fieldsArea, ui->fraList, ui->chkShowAll, ui->lblShowAll, ui->txtSearchName, ui->cmdSearch,
               ui->lstContacts},
              {ui->txtName, ui->txtAdd1, ui->txtAdd2, ui->txtAdd3, ui->txtPhone, ui->txtCell, ui->txtFax,
               ui->txtEmail, ui->txtRemarks},
              {{ui->txtName, QStringLiteral("Please specify Contact name.")}}, true, &ShowContactList);
}

frmImpContacts::~frmImpContacts() = default;

/*
 * Sets up the references window as a SearchListEditor. The constructor gives it the SQL for
 * listing, searching, loading, inserting and updating rows of the References table. It also names
 * the widgets it drives, the three fields it edits, the fields that must not be empty with their
 * messages, and ShowInternetRefList.
 */
#include "contacts/frmReferences.h"
#include "ui_frmReferences.h"

#include "app/ChildWindow.h"
#include "contacts/RptInternetRef.h"

frmReferences::frmReferences(QWidget *parent)
    : SearchListEditor(parent)
    , ui(std::make_unique<Ui::frmReferences>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    ui->lstRef->setColumnWidth(1, 200);
    // The table name is quoted because REFERENCES is an SQL keyword. The insert and update
    // statements bind RefName, Particulars and OnlineLink in the same order as the three edit
    // fields. The search statement stops at casefold(RefName), so the comparison is added after
    // it.
    setupList({"\"References\"", "RefID", "RefName",
               "SELECT RefID, RefName, OnlineLink FROM \"References\"",
               "SELECT RefID, RefName, OnlineLink FROM \"References\" WHERE casefold(RefName)",
               " ORDER BY casefold(RefName), RefName, RefID",
               "SELECT RefName, Particulars, OnlineLink FROM \"References\" WHERE RefID = ?",
               "INSERT INTO \"References\" (RefID, RefName, Particulars, OnlineLink, UpdatedBy) "
               "VALUES (?, ?, ?, ?, ?)",
               "UPDATE \"References\" SET RefName = ?, Particulars = ?, OnlineLink = ?, UpdatedBy = ? "
               "WHERE RefID = ?",
               QStringLiteral("Duplicate Reference details not allowed.")},
              {ui->fieldsArea, ui->fraList, ui->chkShowAll, ui->lblShowAll, ui->txtSearchName, ui->cmdSearch,
               ui->lstRef},
              {ui->txtRefName, ui->txtParticulars, ui->txtLink},
              {{ui->txtRefName, QStringLiteral("Please specify Reference name.")},
               {ui->txtLink, QStringLiteral("Please specify Link.")}},
              false, &ShowInternetRefList);
}

frmReferences::~frmReferences() = default;

/*
 * Implements the EditorWindow hooks directly for the paper file register, which stores two text
 * fields and lists them in a tree view with columns. The list keeps each FileID in a hidden column
 * 0, which selectedListId reads back as the record's key; ReadRecord and WriteRecord use that key,
 * and CheckDuplicate treats the file number as the name that must be unique. Button 4 is taken
 * over for the printed list, and every other button goes to the base handling.
 */
#include "lists/frmFile.h"
#include "ui_frmFile.h"

#include "app/ChildWindow.h"
#include "data/Connection.h"
#include "data/GenMod.h"
#include "data/Rights.h"
#include "lists/ListEditorSupport.h"
#include "lists/RptFileList.h"
#include "platform/MessageBox.h"
#include "platform/TextBoxes.h"

#include <QHeaderView>

frmFile::frmFile(QWidget *parent)
    : EditorWindow(parent)
    , ui(std::make_unique<Ui::frmFile>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    // The identifier column is there for the program, not for the user.
    ui->lstFile->setColumnWidth(0, 0);
    ui->lstFile->setColumnHidden(0, true);
    // The file number column is 180 wide; the particulars stretch over the remaining width.
    ui->lstFile->setColumnWidth(1, 180);
    ui->lstFile->header()->setStretchLastSection(true);
    // When shown, the list lies over the entry fields; its place is kept
    // while it is hidden, so the window has room for it.
    ui->lstFile->raise();
    QSizePolicy policy = ui->lstFile->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    ui->lstFile->setSizePolicy(policy);
    setupEditor();
    Form_Load();
}

frmFile::~frmFile() = default;

void frmFile::Form_Load()
{
    ResetForm();
}

void frmFile::cmd_Click(int index)
{
    // Index 4 is Print List; every other index keeps the base handling.
    if (index == 4)
        PrintList();
    else
        EditorWindow::cmd_Click(index);
}

void frmFile::PrintList()
{
    ShowFileList();
}

QAbstractItemView *frmFile::recordList() const
{
    return ui->lstFile;
}

void frmFile::FillListView()
{
    RecordSet rs;
    QString error;
    if (!rs.open(gConnection,
                 QStringLiteral("SELECT FileID, FileNumber, Particulars FROM \"File\" "
                                "ORDER BY casefold(FileNumber), FileNumber, FileID"),
                 {}, &error)) {
        // The list keeps the rows it held.
        Msg::critical(error);
        return;
    }
    // The list is cleared only after the query has opened.
    ui->lstFile->clear();
    QList<QTreeWidgetItem *> items;
    while (rs.next()) {
        items << new QTreeWidgetItem(QStringList{rs.value(0).toString(), TrimSpaces(rs.value(1).toString()),
                                                 TrimSpaces(rs.value(2).toString())});
    }
    // The items are collected first and added in one call.
    ui->lstFile->addTopLevelItems(items);
    // After a read error part way through, the rows read before it stay in the list and the error
    // is shown.
    if (!rs.readError().isEmpty())
        Msg::critical(rs.readError());
}

bool frmFile::selectedListId(int *id) const
{
    // An empty list, no current item, an unselected current item or a column 0 that is not a
    // number all answer false and leave *id unchanged.
    if (ui->lstFile->topLevelItemCount() == 0)
        return false;
    const QTreeWidgetItem *item = ui->lstFile->currentItem();
    if (!item || !item->isSelected())
        return false;
    bool ok = false;
    const int value = item->text(0).toInt(&ok);
    if (!ok)
        return false;
    *id = value;
    return true;
}

bool frmFile::ReadRecord(int id, bool *found, QString *error)
{
    RecordSet rs;
    if (!rs.open(gConnection, QStringLiteral("SELECT FileNumber, Particulars FROM \"File\" WHERE FileID = ?"), {id},
                 error))
        return false;
    *found = rs.next();
    if (*found) {
        SetStoredText(ui->txtFileNo, TrimSpaces(rs.value(0).toString()));
        SetStoredText(ui->txtParticulars, TrimSpaces(rs.value(1).toString()));
    }
    return true;
}

bool frmFile::ValidateFields()
{
    if (TrimSpaces(ui->txtFileNo->text()).isEmpty()) {
        Msg::exclamation(QStringLiteral("Please specify File Number."));
        return false;
    }
    return true;
}

bool frmFile::CheckDuplicate(bool *duplicate, QString *error)
{
    // The table name is passed with its double quotes, as "File" is quoted in every statement
    // here.
    return NameTaken("\"File\"", "FileID", "FileNumber", StoredText(ui->txtFileNo), mEditMode, mRecordID, duplicate,
                     error);
}

QString frmFile::DuplicateMessage() const
{
    return QStringLiteral("Duplicate File number not allowed.");
}

QString frmFile::KeyField() const
{
    return QStringLiteral("FileID");
}

QString frmFile::KeySource() const
{
    return QStringLiteral("\"File\"");
}

bool frmFile::WriteRecord(QString *error)
{
    const QString number = StoredText(ui->txtFileNo);
    const QString particulars = StoredText(ui->txtParticulars);
    // The insert binds mRecordID first, for FileID; the update binds it last, for the WHERE mark.
    if (!mEditMode)
        return insertRow(QStringLiteral("INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) "
                                        "VALUES (?, ?, ?, ?)"),
                         {mRecordID, number, particulars, int(gUserID)}, error);
    return updateRow(QStringLiteral("UPDATE \"File\" SET FileNumber = ?, Particulars = ?, UpdatedBy = ? "
                                    "WHERE FileID = ?"),
                     {number, particulars, int(gUserID), mRecordID}, error);
}

#include "lists/frmDocType.h"
#include "ui_frmDocType.h"

#include "app/ChildWindow.h"
#include "data/Connection.h"
#include "data/FieldCaptions.h"
#include "data/GenMod.h"
#include "data/Rights.h"
#include "platform/MessageBox.h"

frmDocType::frmDocType(QWidget *parent)
    : EditorWindow(parent)
    , ui(new Ui::frmDocType)
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    setupEditor();
    Form_Load();
}

frmDocType::~frmDocType() { delete ui; }

void frmDocType::Form_Load()
{
    if (!OpenConnection())
        return;
    // The caption of the level, when the captions are stored.
    FieldCaptions captions;
    QString error;
    if (!ReadFieldCaptions(&captions, &error)) {
        CloseConnection();
        Msg::critical(error);
        return;
    }
    if (captions.stored) {
        const QString caption = captions.text[FieldCaptions::DocType];
        SetCaptionText(ui->lblDocType, caption + QStringLiteral(" :"));
        setWindowTitle(caption);
    }
    CloseConnection();
}

QAbstractItemView *frmDocType::recordList() const { return ui->lstType; }

void frmDocType::FillRecordList()
{
    FillList(QStringLiteral("TypeID, DocType"), QStringLiteral("DocumentType ORDER BY casefold(DocType)"), ui->lstType);
}

bool frmDocType::ReadRecord(int id, bool *found, QString *error)
{
    RecordSet rs;
    if (!rs.open(gConnection, QStringLiteral("SELECT DocType FROM DocumentType WHERE TypeID = ?"), {id}, error))
        return false;
    *found = rs.next();
    if (*found)
        ui->txtDocType->setText(TrimSpaces(rs.value(0).toString()));
    return true;
}

bool frmDocType::ValidateFields()
{
    if (TrimSpaces(ui->txtDocType->text()).isEmpty()) {
        Msg::exclamation(QStringLiteral("Please specify Document type."));
        return false;
    }
    return true;
}

bool frmDocType::IsDuplicate()
{
    const QString name = StoredForm(ui->txtDocType->text());
    if (mEditMode)
        return DuplicateExists(QStringLiteral("TypeID"),
                               QStringLiteral("DocumentType WHERE casefold(DocType) = casefold(?) AND TypeID <> ?"),
                               {name, mRecordID});
    return DuplicateExists(QStringLiteral("TypeID"), QStringLiteral("DocumentType WHERE casefold(DocType) = casefold(?)"),
                           {name});
}

QString frmDocType::DuplicateMessage() const { return QStringLiteral("Duplicate Document Type not allowed."); }

QString frmDocType::KeyField() const { return QStringLiteral("TypeID"); }

QString frmDocType::KeySource() const { return QStringLiteral("DocumentType"); }

bool frmDocType::WriteRecord(QString *error)
{
    const QString name = StoredForm(ui->txtDocType->text());
    if (!mEditMode)
        return insertRow(QStringLiteral("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, ?)"),
                         {mRecordID, name, int(gUserID)}, error);
    return updateRow(QStringLiteral("UPDATE DocumentType SET DocType = ?, UpdatedBy = ? WHERE TypeID = ?"),
                     {name, int(gUserID), mRecordID}, error);
}

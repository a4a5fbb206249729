#include "index/frmIndexDocument.h"
#include "ui_frmIndexDocument.h"

#include "app/ChildWindow.h"
#include "data/ClassificationCascade.h"
#include "data/Connection.h"
#include "data/GenMod.h"
#include "data/RowReader.h"
#include "data/Rights.h"
#include "data/StoredDay.h"
#include "index/CriteriaBoxes.h"
#include "index/IndexListModel.h"
#include "platform/ClickComboBox.h"
#include "platform/Environment.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TextBoxes.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

const QString kRecordSql = QStringLiteral(
    "SELECT IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, Title1, Title2, "
    "FilePath, FileID, Bookmark, Remarks FROM Tavelin WHERE IndexID = ?");

const QString kInsertSql = QStringLiteral(
    "INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, "
    "Title1, Title2, FilePath, FileID, Bookmark, Remarks, UpdatedBy) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kUpdateSql = QStringLiteral(
    "UPDATE Tavelin SET DocDate = ?, FollowupDate = ?, TypeID = ?, CatID = ?, SubCatID = ?, "
    "ChildCatID = ?, Title1 = ?, Title2 = ?, FilePath = ?, FileID = ?, Bookmark = ?, Remarks = ?, "
    "UpdatedBy = ? WHERE IndexID = ?");

// The file dialog's one filter. Both cases of each ending are listed, since
// file names on this system are matched with regard to letter case.
const QString kDocumentFilter = QStringLiteral(
    "Image-Word-Excel-PDF documents (*.bmp *.BMP *.jpg *.JPG *.gif *.GIF *.png *.PNG "
    "*.doc *.DOC *.docx *.DOCX *.xls *.XLS *.xlsx *.XLSX *.pdf *.PDF)");

// The caption labels, their settings keys and their built-in captions.
struct CaptionKey
{
    const char *key;
    const char *settingsDefault;
    const char *builtIn;
};
const CaptionKey kCaptionKeys[6] = {
    {"Settings/DocTypeCaption", "Document Type :", "Document Type :"},
    {"Settings/DocCatCaption", "Document Category :", "Document Category :"},
    {"Settings/DocSubCatCaption", "Document Sub-Category :", "Document Sub-Category :"},
    {"Settings/DocChildCatCaption", "Document Child Category :", "Document Child Category :"},
    {"Settings/DocTitle1Caption", "Document Title 1", "Document Title 1 :"},
    {"Settings/DocTitle2Caption", "Document Title 2", "Document Title 2 :"},
};

} // namespace

frmIndexDocument::frmIndexDocument(QWidget *parent)
    : EditorWindow(parent)
    , ui(std::make_unique<Ui::frmIndexDocument>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);

    // Stored dates of any year load; the pickers never refuse one.
    for (QDateEdit *picker : {ui->dtpDocDate, ui->dtpFollowUp})
        picker->setMinimumDate(QDate(100, 1, 1));

    m_listModel = new IndexListModel(this);
    QTableView *list = ui->lstDocs;
    list->setModel(m_listModel);
    list->setColumnHidden(IndexListModel::ColIndexID, true);
    list->verticalHeader()->setVisible(false);
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setStretchLastSection(true);
    // The visible columns fit the window's width: the bookmark takes the rest.
    const QFontMetrics metrics = list->fontMetrics();
    const int dateWidth = qMax(metrics.horizontalAdvance(IndexListModel::formatDate(QDate(2000, 12, 28))),
                               metrics.horizontalAdvance(QStringLiteral("Followup Date")))
                          + 16;
    list->setColumnWidth(IndexListModel::ColTitle1, 160);
    list->setColumnWidth(IndexListModel::ColTitle2, 140);
    list->setColumnWidth(IndexListModel::ColDocDate, dateWidth);
    list->setColumnWidth(IndexListModel::ColFollowup, dateWidth);


    connect(ui->cboDocCategory, &ClickComboBox::Click, this, &frmIndexDocument::cboDocCategory_Click);
    connect(ui->cboDocSubCategory, &ClickComboBox::Click, this, &frmIndexDocument::cboDocSubCategory_Click);

    setupEditor();
    LoadWindow();
}

frmIndexDocument::~frmIndexDocument() = default;

QAbstractItemView *frmIndexDocument::recordList() const { return ui->lstDocs; }

void frmIndexDocument::LoadWindow()
{
    ResetForm();
    SetCaptions();
    if (!OpenConnection())
        return;
    FillTypeCategoryFileBoxes(ui->cboDocType, ui->cboDocCategory, ui->cboFile);
    QLabel *const labels[FieldCaptions::Count] = {ui->lblDocType, ui->lblDocCategory, ui->lblDocSubCat,
                                                  ui->lblDocChildCat, ui->lblTitle1, ui->lblTitle2};
    QStringList builtIn;
    for (const CaptionKey &k : kCaptionKeys)
        builtIn << QString::fromLatin1(k.builtIn);
    ShowFieldCaptions(labels, builtIn);
    CloseConnection();
}

void frmIndexDocument::SetCaptions()
{
    QLabel *labels[6] = {ui->lblDocType, ui->lblDocCategory, ui->lblDocSubCat,
                         ui->lblDocChildCat, ui->lblTitle1, ui->lblTitle2};
    for (int i = 0; i < 6; ++i) {
        const CaptionKey &k = kCaptionKeys[i];
        const QVariant value = AppSettings::value(QString::fromLatin1(k.key), QString::fromLatin1(k.settingsDefault));
        // A value written by hand with a comma and without quotes is read
        // back as a list of its parts: show it as it was written.
        SetCaptionText(labels[i], value.typeId() == QMetaType::QStringList
                                      ? value.toStringList().join(QStringLiteral(", "))
                                      : value.toString());
    }
}

void frmIndexDocument::ClearOtherFields()
{
    ui->dtpDocDate->setDate(Env::today());
    ui->dtpFollowUp->setDate(Env::today());
}

// ---- cascade of the classification boxes

void frmIndexDocument::cboDocCategory_Click()
{
    CascadeClassification(ui->cboDocCategory, ui->cboDocSubCategory, CascadeLevel::SubCategory,
                          CascadeOrder::ByName);
}

void frmIndexDocument::cboDocSubCategory_Click()
{
    CascadeClassification(ui->cboDocSubCategory, ui->cboDocChildCategory, CascadeLevel::ChildCategory,
                          CascadeOrder::ByName);
}

void frmIndexDocument::cmd_Click(int index)
{
    if (index == 4)
        Browse();
    else
        EditorWindow::cmd_Click(index);
}

// ---- Browse

void frmIndexDocument::Browse()
{
    const QString name = FileDialogs::getOpenFileName(this, QString(), QString(), kDocumentFilter);
    if (!TrimSpaces(name).isEmpty())
        ui->txtFilePath->setText(name);
}

// ---- record list

void frmIndexDocument::ShowList()
{
    ResetForm();
    if (OpenConnection()) {
        FillListView();
        CloseConnection();
    }
    ui->lstDocs->setVisible(true);
}

void frmIndexDocument::FillRecordList() { FillListView(); }

void frmIndexDocument::FillListView()
{
    RowReader rs;
    QString error;
    if (!rs.open(gConnection, IndexListModel::query(), {}, &error)) {
        Msg::critical(error);
        return;
    }
    // The old rows go before the new ones come.
    m_listModel->clear();
    const QString failure = m_listModel->fill(rs);
    const QString readError = failure.isEmpty() ? rs.readError() : failure;
    rs.close();
    if (!readError.isEmpty())
        Msg::critical(readError);
}

bool frmIndexDocument::selectedListId(int *id) const
{
    const QTableView *list = ui->lstDocs;
    const QItemSelectionModel *selection = list->selectionModel();
    if (m_listModel->rowCount() == 0 || !selection)
        return false;
    const QModelIndex current = list->currentIndex();
    if (!current.isValid() || !selection->isRowSelected(current.row(), QModelIndex()))
        return false;
    const QString text = m_listModel->index(current.row(), IndexListModel::ColIndexID).data().toString();
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < -2147483648LL || value > MaxRecordId)
        return false;
    *id = static_cast<int>(value);
    return true;
}

// ---- loading a record

bool frmIndexDocument::ReadRecord(int id, bool *found, QString *)
{
    // A record that cannot be read leaves the window as it was, without a
    // message; the caller then hides the list.
    *found = false;
    RecordSet rs;
    QString error;
    if (!rs.open(gConnection, kRecordSql, {id}, &error) || !rs.next())
        return true;
    *found = true;
    mEditMode = true;
    mRecordID = id;

    // Each field stands by itself: a value the field cannot take is passed
    // over and the field keeps what it showed.
    auto setDate = [&](QDateEdit *picker, const char *column) {
        const QDate d = ReadStoredDay(rs.value(QString::fromLatin1(column)));
        if (d.isValid() && d >= picker->minimumDate() && d <= picker->maximumDate())
            picker->setDate(d);
    };
    // Selecting an entry runs the box's Click handling at once, so the
    // category refills the sub-categories before they are searched. Those
    // handlers open and release gConnection; this result set keeps its own.
    auto setCombo = [&](ClickComboBox *box, const char *column) {
        const QVariant v = rs.value(QString::fromLatin1(column));
        if (v.isNull())
            return;
        box->setListIndex(FindComboIndex(v.toString(), box));
    };
    // A loaded text shows its beginning; the path shows its end, the file's
    // name, as after Browse.
    auto setText = [&](QWidget *edit, const char *column) {
        const QVariant v = rs.value(QString::fromLatin1(column));
        if (v.isNull())
            return;
        SetStoredText(edit, TrimSpaces(v.toString()),
                      edit == ui->txtFilePath ? ShownFrom::End : ShownFrom::Beginning);
    };

    setDate(ui->dtpDocDate, "DocDate");
    setDate(ui->dtpFollowUp, "FollowupDate");
    setCombo(ui->cboDocType, "TypeID");
    setCombo(ui->cboDocCategory, "CatID");
    setCombo(ui->cboDocSubCategory, "SubCatID");
    setCombo(ui->cboDocChildCategory, "ChildCatID");
    setText(ui->txtTitle1, "Title1");
    setText(ui->txtTitle2, "Title2");
    setText(ui->txtFilePath, "FilePath");
    setCombo(ui->cboFile, "FileID");
    setText(ui->txtBookmark, "Bookmark");
    setText(ui->txtRemarks, "Remarks");
    rs.close();
    return true;
}

// ---- saving

bool frmIndexDocument::ValidateFields()
{
    auto missing = [](const char *message, QWidget *focus) {
        Msg::exclamation(QString::fromLatin1(message));
        if (focus->isEnabled())
            focus->setFocus();
        return false;
    };
    if (ui->cboDocType->currentIndex() < 0)
        return missing("Please specify Document Type.", ui->cboDocType);
    if (ui->cboDocCategory->currentIndex() < 0)
        return missing("Please specify Document Category.", ui->cboDocCategory);
    if (ui->cboDocSubCategory->currentIndex() < 0)
        return missing("Please specify Document Sub-Category.", ui->cboDocSubCategory);
    if (ui->cboDocChildCategory->currentIndex() < 0)
        return missing("Please specify Document Child Category.", ui->cboDocChildCategory);
    if (TrimSpaces(ui->txtFilePath->text()).isEmpty())
        return missing("Please specify File path.", ui->cmd_4);
    if (ui->cboFile->currentIndex() < 0)
        return missing("Please select File number.", ui->cboFile);
    return true;
}

QString frmIndexDocument::KeyField() const { return QStringLiteral("IndexID"); }
QString frmIndexDocument::KeySource() const { return QStringLiteral("Tavelin"); }

bool frmIndexDocument::WriteRecord(QString *error)
{
    // The thirteen columns after IndexID, in the table's order. The file
    // path is kept exactly as chosen (trimmed only): it names the file.
    const QVariantList values = {
        ui->dtpDocDate->date(),
        ui->dtpFollowUp->date(),
        ui->cboDocType->selectedId(),
        ui->cboDocCategory->selectedId(),
        ui->cboDocSubCategory->selectedId(),
        ui->cboDocChildCategory->selectedId(),
        StoredForm(ui->txtTitle1->text()),
        StoredForm(ui->txtTitle2->text()),
        TrimSpaces(ui->txtFilePath->text()),
        ui->cboFile->selectedId(),
        StoredForm(ui->txtBookmark->text()),
        StoredForm(BoxText(ui->txtRemarks)),
        static_cast<int>(gUserID),
    };
    if (!mEditMode)
        return insertRow(kInsertSql, QVariantList{mRecordID} + values, error);
    return updateRow(kUpdateSql, values + QVariantList{mRecordID}, error);
}

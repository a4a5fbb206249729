/*
 * A search window that turns the criteria fields into a statement, lists the matching index
 * records, opens a listed document and prints the list. The constructor lays out the result table
 * and wires the buttons, boxes, pickers and double-click, then Form_Load fills the boxes and
 * captions. Every database step opens gConnection, does its work and closes it again. Criteria()
 * reads the fields; BuildQuery() turns them into a SearchQuery and keeps its readable text in
 * mQueryText, which ResetForm clears. PrintList copies the listed rows through SearchResultCopy
 * under the run key, then hands the query text and two title captions to m_showReport.
 */
#include "index/frmSearchDocument.h"
#include "ui_frmSearchDocument.h"

#include "app/ChildWindow.h"
#include "data/ClassificationCascade.h"
#include "data/Connection.h"
#include "data/GenMod.h"
#include "data/RowReader.h"
#include "data/SearchResultCopy.h"
#include "index/CriteriaBoxes.h"
#include "index/SearchResultModel.h"
#include "index/rptSearchReport.h"
#include "platform/CellToolTips.h"
#include "platform/Environment.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TextBoxes.h"
#include "platform/WaitCursor.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QKeyEvent>

namespace {
// The viewer setting for a file path's ending, or empty for none.
QString ViewerKind(const QString &path)
{
    // Takes the last four characters and drops any dots, so "a.docx" gives "docx" and "a.pdf"
    // gives "pdf"; a path shorter than four characters is used whole.
    QString ending = path.size() < 4 ? path : path.right(4);
    ending.remove(QLatin1Char('.'));
    // Upper-casing makes the match ignore letter case: "x.Pdf" and "x.PDF" both give "PDF".
    ending = ending.toUpper();
    if (ending == QLatin1String("DOC") || ending == QLatin1String("DOCX"))
        return QStringLiteral("Word");
    if (ending == QLatin1String("GIF") || ending == QLatin1String("BMP") || ending == QLatin1String("JPG")
        || ending == QLatin1String("PNG"))
        return QStringLiteral("Image");
    if (ending == QLatin1String("XLS") || ending == QLatin1String("XLSX"))
        return QStringLiteral("Excel");
    if (ending == QLatin1String("PDF"))
        return QStringLiteral("PDF");
    return QString();
}

SearchCriteria::Choice ChoiceOf(const QComboBox *box)
{
    SearchCriteria::Choice c;
    const int i = box->currentIndex();
    // With no current entry (index -1) the Choice comes back default-constructed; only a current
    // entry sets selected, its item data as id and its shown text.
    if (i >= 0) {
        c.selected = true;
        c.id = box->itemData(i).toInt();
        c.text = box->itemText(i);
    }
    return c;
}

// The caption of a report column: the label's caption trimmed, without its last character.
QString WithoutLastChar(const QString &caption)
{
    const QString t = TrimSpaces(caption);
    // Example: "Doc. Title 1 :" becomes "Doc. Title 1 " (the trailing space stays). An empty
    // caption stays empty, since left() with a negative count returns the whole string.
    return t.left(t.size() - 1);
}
} // namespace

frmSearchDocument::frmSearchDocument(QWidget *parent)
    : ChildForm(parent)
    , ui(std::make_unique<Ui::frmSearchDocument>())
    , m_model(new SearchResultModel(this))
    , m_showReport(ShowSearchReport)
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    ApplyTextLimits(this);

    ui->lstList->setModel(m_model);
    ui->lstList->verticalHeader()->setVisible(false);
    ui->lstList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->lstList->verticalHeader()->setDefaultSectionSize(ui->lstList->fontMetrics().height() + 6);
    // The hidden IndexID and FilePath columns stay in the model: the double-click reads the path
    // from it.
    ui->lstList->setColumnHidden(SearchResultModel::ColIndexID, true);
    ui->lstList->setColumnHidden(SearchResultModel::ColFilePath, true);
    // The visible columns fit the window at any width: the dates and the file
    // number keep the width they need, the four texts share the rest; a text
    // longer than its cell shows whole in the cell's tool tip.
    QHeaderView *header = ui->lstList->horizontalHeader();
    header->setHighlightSections(false);
    // With the last section not stretching, the four Stretch columns share all the space the fixed
    // columns leave.
    header->setStretchLastSection(false);
    const QFontMetrics cells = ui->lstList->fontMetrics();
    const QFontMetrics headings = header->fontMetrics();
    const int padding = 16;
    // The widest of a sample date, formatted the way the model shows dates, and the longest date
    // heading, plus the padding.
    const int dateWidth = qMax(cells.horizontalAdvance(m_model->dateText(QDate(2000, 12, 28))),
                               headings.horizontalAdvance(QStringLiteral("Followup Date")))
                          + padding;
    const int fileWidth = qMax(cells.horizontalAdvance(QStringLiteral("FILE-0000")),
                               headings.horizontalAdvance(QStringLiteral("File No.")))
                          + padding;
    for (int c : {SearchResultModel::ColTitle1, SearchResultModel::ColTitle2, SearchResultModel::ColBookmark,
                  SearchResultModel::ColRemark})
        header->setSectionResizeMode(c, QHeaderView::Stretch);
    header->setSectionResizeMode(SearchResultModel::ColDocDate, QHeaderView::Fixed);
    header->setSectionResizeMode(SearchResultModel::ColFollowupDate, QHeaderView::Fixed);
    header->setSectionResizeMode(SearchResultModel::ColFileNo, QHeaderView::Fixed);
    ui->lstList->setColumnWidth(SearchResultModel::ColDocDate, dateWidth);
    ui->lstList->setColumnWidth(SearchResultModel::ColFollowupDate, dateWidth);
    ui->lstList->setColumnWidth(SearchResultModel::ColFileNo, fileWidth);
    ShowWholeTextsInToolTips(ui->lstList);

    // No button reacts to Enter; Esc closes the window.
    for (QPushButton *b : {ui->cmd_0, ui->cmd_1, ui->cmd_2, ui->cmdSearch}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Button 0 clears the criteria, 1 closes the window and 2 prints the list; see cmd_Click.
    connect(ui->cmd_0, &QPushButton::clicked, this, [this] { cmd_Click(0); });
    connect(ui->cmd_1, &QPushButton::clicked, this, [this] { cmd_Click(1); });
    connect(ui->cmd_2, &QPushButton::clicked, this, [this] { cmd_Click(2); });
    connect(ui->cmdSearch, &QPushButton::clicked, this, &frmSearchDocument::cmdSearch_Click);

    connect(ui->cboDocCategory, &ClickComboBox::Click, this, &frmSearchDocument::cboDocCategory_Click);
    connect(ui->cboDocSubCategory, &ClickComboBox::Click, this, &frmSearchDocument::cboDocSubCategory_Click);
    connect(ui->dtpDocFrom, &NullableDatePicker::Change, this, &frmSearchDocument::dtpDocFrom_Change);
    connect(ui->dtpDocTo, &NullableDatePicker::Change, this, &frmSearchDocument::dtpDocTo_Change);
    connect(ui->dtpFollowUpFrom, &NullableDatePicker::Change, this, &frmSearchDocument::dtpFollowUpFrom_Change);
    connect(ui->dtpFollowUpTo, &NullableDatePicker::Change, this, &frmSearchDocument::dtpFollowUpTo_Change);
    ConnectListDoubleClick(ui->lstList, [this] { lstList_DblClick(); });

    // Runs only after every connection above is made.
    Form_Load();
}

frmSearchDocument::~frmSearchDocument() = default;

void frmSearchDocument::Form_Load()
{
    // The fields are reset first, so they start empty even when the connection fails and the boxes
    // get no entries.
    ResetForm();
    if (!OpenConnection())
        return;
    FillTypeCategoryFileBoxes(ui->cboDocType, ui->cboDocCategory, ui->cboFileNo);
    QLabel *const labels[FieldCaptions::Count] = {ui->lblDocType, ui->lblDocCategory, ui->lblDocSubCat,
                                                  ui->lblDocChildCat, ui->lblTitle1, ui->lblTitle2};
    // The six labels in the order FieldCaptions uses, with the search window's short built-in
    // captions.
    ShowFieldCaptions(labels, {QStringLiteral("Doc. Type :"), QStringLiteral("Doc. Category :"),
                               QStringLiteral("Doc. Sub-Category :"), QStringLiteral("Doc. Child Category :"),
                               QStringLiteral("Doc. Title 1 :"), QStringLiteral("Doc. Title 2 :")});
    CloseConnection();
}

void frmSearchDocument::EscapePressed()
{
    // Esc does what the Close button does.
    cmd_Click(1);
}

void frmSearchDocument::cmd_Click(int index)
{
    switch (index) {
    case 0:
        ResetForm();
        // After clearing, the cursor goes to the first text box.
        FocusFirstTextBox();
        break;
    case 1: CloseWindow(); break;
    case 2: PrintList(); break;
    default: break;
    }
}

void frmSearchDocument::ResetForm()
{
    for (QLineEdit *t : {ui->txtTitle1, ui->txtTitle2, ui->txtBookmark, ui->txtRemarks})
        t->clear();
    for (QComboBox *c : {ui->cboDocType, ui->cboDocCategory, ui->cboDocSubCategory, ui->cboDocChildCategory,
                         ui->cboFileNo})
        c->setCurrentIndex(-1);
    // Today first, then no date: ticking a box starts from today.
    for (NullableDatePicker *p : {ui->dtpDocFrom, ui->dtpDocTo, ui->dtpFollowUpFrom, ui->dtpFollowUpTo}) {
        p->setValue(Env::today());
        p->clear();
    }
    // The list and the query text go with the criteria, so PrintList finds nothing to print.
    m_model->clear();
    mQueryText.clear();
}

// The search offers the sub-categories and child categories in the order
// the database returns them.
void frmSearchDocument::cboDocCategory_Click()
{
    CascadeClassification(ui->cboDocCategory, ui->cboDocSubCategory, CascadeLevel::SubCategory,
                          CascadeOrder::AsReturned);
}

void frmSearchDocument::cboDocSubCategory_Click()
{
    CascadeClassification(ui->cboDocSubCategory, ui->cboDocChildCategory, CascadeLevel::ChildCategory,
                          CascadeOrder::AsReturned);
}

// A start picker hands its value to its end picker; an end picker left
// without a date takes the start picker's value. The pickers report only real
// changes, so the two handlers come to rest.
void frmSearchDocument::dtpDocFrom_Change() { ui->dtpDocTo->setValue(ui->dtpDocFrom->value()); }

void frmSearchDocument::dtpDocTo_Change()
{
    // Example: picking a day in From sets To to that day; clearing To afterwards refills it from
    // From.
    if (!ui->dtpDocTo->hasDate())
        ui->dtpDocTo->setValue(ui->dtpDocFrom->value());
}

void frmSearchDocument::dtpFollowUpFrom_Change()
{
    ui->dtpFollowUpTo->setValue(ui->dtpFollowUpFrom->value());
}

void frmSearchDocument::dtpFollowUpTo_Change()
{
    if (!ui->dtpFollowUpTo->hasDate())
        ui->dtpFollowUpTo->setValue(ui->dtpFollowUpFrom->value());
}

// Texts are taken as typed, untrimmed; the label captions go along for the readable query text.
SearchCriteria frmSearchDocument::Criteria() const
{
    SearchCriteria c;
    c.docType = ChoiceOf(ui->cboDocType);
    c.docCategory = ChoiceOf(ui->cboDocCategory);
    c.docSubCategory = ChoiceOf(ui->cboDocSubCategory);
    c.docChildCategory = ChoiceOf(ui->cboDocChildCategory);
    c.fileNo = ChoiceOf(ui->cboFileNo);
    c.title1 = ui->txtTitle1->text();
    c.title2 = ui->txtTitle2->text();
    c.bookmark = ui->txtBookmark->text();
    c.remarks = ui->txtRemarks->text();
    c.docFrom = ui->dtpDocFrom->value();
    c.docTo = ui->dtpDocTo->value();
    c.followUpFrom = ui->dtpFollowUpFrom->value();
    c.followUpTo = ui->dtpFollowUpTo->value();
    c.captionDocType = CaptionText(ui->lblDocType);
    c.captionDocCategory = CaptionText(ui->lblDocCategory);
    c.captionDocSubCat = CaptionText(ui->lblDocSubCat);
    c.captionDocChildCat = CaptionText(ui->lblDocChildCat);
    c.captionTitle1 = CaptionText(ui->lblTitle1);
    c.captionTitle2 = CaptionText(ui->lblTitle2);
    return c;
}

SearchQuery frmSearchDocument::BuildQuery()
{
    // Needs no connection: without one (printing builds only the text) the
    // comparison is written for SQLite.
    const QString like = gConnection ? likeOperator(*gConnection) : defaultLikeOperator();
    SearchQuery query = BuildSearchQuery(Criteria(), like);
    mQueryText = query.queryText;
    return query;
}

void frmSearchDocument::cmdSearch_Click()
{
    // The wait cursor lasts until this method returns.
    WaitCursor wait;
    if (OpenConnection()) {
        const SearchQuery query = BuildQuery();
        FillListView(query);
        CloseConnection();
    }
    // The count is set even when the connection fails; it then shows the rows already listed, e.g.
    // "(12 Record/s found)".
    ui->lblNoOfRecords->setText(QStringLiteral("(") + QString::number(m_model->rowCount())
                                + QStringLiteral(" Record/s found)"));
}

void frmSearchDocument::FillListView(const SearchQuery &query)
{
    RowReader rs;
    QString error;
    // If the statement cannot run, the old rows stay listed.
    if (!rs.open(gConnection, query.sql, query.params, &error)) {
        Msg::critical(error);
        return;
    }
    // The statement has run: the list is emptied before the new rows come,
    // so that the old ones are not held beside them.
    m_model->clear();
    SearchResultRows rows;
    while (rs.next()) {
        bool ok = false;
        const qint64 id = rs.integer(0, &ok);
        QString failure;
        // Columns 0, 3, 4 and 7 must hold values; an id outside the 32-bit range, such as
        // 2147483648, counts as a type mismatch.
        if (rs.isNull(0) || rs.isNull(3) || rs.isNull(4) || rs.isNull(7))
            failure = QStringLiteral("Invalid use of Null");
        else if (!ok || id < std::numeric_limits<qint32>::min() || id > std::numeric_limits<qint32>::max())
            failure = QStringLiteral("Type mismatch");
        // The dates are read only for a row that has passed the checks above.
        const QDate docDate = failure.isEmpty() ? rs.date(3) : QDate();
        const QDate followupDate = failure.isEmpty() ? rs.date(4) : QDate();
        // A date column whose value does not read as a date also fails the row.
        if (failure.isEmpty() && (!docDate.isValid() || !followupDate.isValid()))
            failure = QStringLiteral("Type mismatch");
        if (!failure.isEmpty()) {
            // The rows read so far stay listed.
            rs.close();
            // The failing row itself is not added.
            m_model->setRows(std::move(rows));
            Msg::critical(failure);
            return;
        }
        // The six texts come from columns 1, 2, 5, 6, 7 and 8, each trimmed.
        rows.append(qint32(id), docDate, followupDate,
                    {TrimSpacesUtf8(rs.text(1)), TrimSpacesUtf8(rs.text(2)), TrimSpacesUtf8(rs.text(5)), TrimSpacesUtf8(rs.text(6)),
                     TrimSpacesUtf8(rs.text(7)), TrimSpacesUtf8(rs.text(8))});
    }
    // The read error is taken before close; the rows are shown before the message box comes up.
    const QString readError = rs.readError();
    rs.close();
    m_model->setRows(std::move(rows));
    if (!readError.isEmpty())
        Msg::critical(readError);
}

void frmSearchDocument::lstList_DblClick()
{
    // Only the first selected row counts; with no rows or no selection nothing opens.
    if (m_model->rowCount() == 0)
        return;
    const QModelIndexList selected = ui->lstList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const QString path = TrimSpaces(m_model->text(selected.first().row(), SearchResultModel::ColFilePath));
    const QString kind = ViewerKind(path);
    // A path with no known ending opens nothing and shows no message.
    if (kind.isEmpty())
        return;
    // The program comes from the setting for the kind, e.g. "Settings/PDF", and must be an
    // existing executable file.
    const QString program = AppSettings::value(QStringLiteral("Settings/") + kind).toString();
    const QFileInfo info(program);
    if (TrimSpaces(program).isEmpty() || !info.isFile() || !info.isExecutable()) {
        Msg::critical(QStringLiteral("Program executable not found.") + QLatin1Char('\n')
                      + QStringLiteral("Please verify path under Settings."));
        return;
    }
    QString error;
    // The launcher's own error text is shown when the file cannot be opened.
    if (!Launcher::openFile(program, path, &error))
        Msg::critical(error);
}

void frmSearchDocument::PrintList()
{
    const int count = m_model->rowCount();
    // An empty list prints nothing.
    if (count == 0)
        return;
    WaitCursor wait;
    BuildQuery(); // for mQueryText only: the rows printed are those listed
    // Without a connection nothing is printed and no message is shown here.
    if (!OpenConnection())
        return;

    QString error;
    const bool ok = SearchResultCopy::Write(
        *gConnection, SearchResultCopy::runKey(), count,
        [this](int row, int column) {
            // Column 0 is ColTitle1; the further columns follow the model's order from there. Each
            // text is trimmed.
            return TrimSpaces(m_model->text(row, SearchResultModel::ColTitle1 + column));
        },
        &error);
    if (!ok) {
        CloseConnection();
        // The normal cursor comes back before the message box shows.
        wait.restore();
        Msg::critical(error);
        return;
    }
    CloseConnection();

    const QString query = TrimSpaces(mQueryText);
    // An empty query text prints as "All Records".
    const QString queryLabel = query.isEmpty() ? QStringLiteral("All Records") : query;
    const QString title1Label = WithoutLastChar(CaptionText(ui->lblTitle1)) + QStringLiteral("/");
    const QString title2Label = WithoutLastChar(CaptionText(ui->lblTitle2));
    // An empty shower prints nothing; the shower's result is not used.
    if (m_showReport)
        m_showReport(queryLabel, title1Label, title2Label);
}

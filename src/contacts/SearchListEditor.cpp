/*
 * Edits one table of named records through a record panel that lies over the entry fields. A
 * window calls setupList once its controls exist, giving the table's statements, the panel's
 * widgets, the text boxes in column order and the required boxes. The base editor then drives the
 * class through its overrides: Edit fills the list and shows the panel, selectedListId gives the
 * chosen row's key, and ReadRecord fills the boxes. On save, ValidateFields, CheckDuplicate and
 * WriteRecord run. Box i always matches column i of selectOne and the i-th value written, so
 * m_boxes, m_table and the window's statements must agree.
 */
#include "contacts/SearchListEditor.h"

#include "app/Pictures.h"
#include "data/Connection.h"
#include "data/GenMod.h"
#include "data/Rights.h"
#include "lists/ListEditorSupport.h"
#include "platform/MessageBox.h"
#include "platform/TextBoxes.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// A box's stored form, never a null string: an empty box is stored as an
// empty text, not as NULL.
QString storedValue(const QWidget *box)
{
    const QString text = StoredForm(BoxText(box));
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

SearchListEditor::SearchListEditor(QWidget *parent)
    : EditorWindow(parent)
{
}

void SearchListEditor::setupList(const Table &table, const Panel &panel, const QList<QWidget *> &boxes,
                                 const QList<Required> &required, bool editTicksShowAll, void (*printList)())
{
    // These are stored before setupEditor and ResetForm run at the end, because those calls may
    // reach the overrides that read them.
    m_table = table;
    m_panel = panel;
    m_boxes = boxes;
    m_required = required;
    m_editTicksShowAll = editTicksShowAll;
    m_printList = printList;

    // The panel lies over the entry fields in the same place; each keeps
    // its room while the other is shown, so the window keeps its size.
    for (QWidget *w : {panel.fields, panel.fraList}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // Where the two overlap, the panel is drawn above the fields.
    panel.fraList->raise();
    // The panel shows the window's background picture as its own.
    panel.fraList->setAutoFillBackground(true);
    // The filter paints the panel's picture and turns a click on the label into a toggle of the
    // check box.
    panel.fraList->installEventFilter(this);
    panel.lblShowAll->installEventFilter(this);
    panel.lblShowAll->setCursor(Qt::PointingHandCursor);

    // The identifier column is there for the program, not for the user.
    QTreeWidget *list = panel.list;
    // The key stays in column 0, where selectedListId reads it, but it takes no width and is never
    // shown.
    list->setColumnWidth(0, 0);
    list->setColumnHidden(0, true);
    // The last shown column takes whatever width is left.
    list->header()->setStretchLastSection(true);

    connect(panel.chkShowAll, &QCheckBox::toggled, this, &SearchListEditor::chkShowAll_Click);
    connect(panel.cmdSearch, &QPushButton::clicked, this, &SearchListEditor::cmdSearch_Click);
    // This keeps the button from becoming the default that Enter presses while it has focus.
    panel.cmdSearch->setAutoDefault(false);
    // The search box follows the design state of "Show all".
    chkShowAll_Click();
    setupEditor();
    ResetForm();
}

void SearchListEditor::cmd_Click(int index)
{
    // Indexes 0 to 3 go to the base editor; 4 is Print List.
    if (index == 4)
        PrintList();
    else
        EditorWindow::cmd_Click(index);
}

bool SearchListEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel.fraList && event->type() == QEvent::Paint) {
        // The painter ends with this block, before the base filter runs, and the event is not
        // consumed, so the panel's own painting still follows.
        QPainter p(m_panel.fraList);
        p.drawPixmap(0, 0, Pictures::workspacePicture());
    } else if (watched == m_panel.lblShowAll && event->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
               && m_panel.lblShowAll->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        // Only a left release inside the label counts, so a press dragged off the label does
        // nothing; the event is consumed.
        lblShowAll_Click();
        return true;
    }
    return EditorWindow::eventFilter(watched, event);
}

QAbstractItemView *SearchListEditor::recordList() const
{
    return m_panel.list;
}

void SearchListEditor::ShowRecordList(bool shown)
{
    // Before setupList, m_panel is all null, so a call from the base editor at that time does
    // nothing.
    if (!m_panel.fraList)
        return;
    m_panel.fraList->setVisible(shown);
    m_panel.fields->setVisible(!shown);
}

void SearchListEditor::chkShowAll_Click()
{
    if (m_panel.chkShowAll->isChecked()) {
        m_panel.txtSearchName->clear();
        m_panel.txtSearchName->setEnabled(false);
    } else {
        m_panel.txtSearchName->setEnabled(true);
    }
}

void SearchListEditor::lblShowAll_Click()
{
    // setChecked emits toggled, which runs chkShowAll_Click through the connection made in
    // setupList.
    m_panel.chkShowAll->setChecked(!m_panel.chkShowAll->isChecked());
}

void SearchListEditor::ShowList()
{
    if (!OpenConnection())
        return;
    // If the box is already ticked, no signal fires; the search box was already emptied and
    // disabled by the earlier toggle.
    if (m_editTicksShowAll)
        m_panel.chkShowAll->setChecked(true); // a change runs chkShowAll_Click
    else
        chkShowAll_Click();
    // The list is filled while the connection is open, and the panel is shown only afterwards.
    FillListView();
    CloseConnection();
    ShowRecordList(true);
}

void SearchListEditor::cmdSearch_Click()
{
    if (!OpenConnection())
        return;
    // The current tick and search text decide which rows are read.
    FillListView();
    CloseConnection();
}

void SearchListEditor::PrintList()
{
    if (m_printList)
        m_printList();
}

void SearchListEditor::FillListView()
{
    RecordSet rs;
    QString error;
    bool opened;
    if (m_panel.chkShowAll->isChecked()) {
        // Ticked: every row, with no bound value, for example the contacts' selectAll followed by
        // their ORDER BY.
        opened = rs.open(gConnection, QLatin1String(m_table.selectAll) + QLatin1String(m_table.orderByName), {}, &error);
    } else {
        // The stored form of the search text, within a pattern whose '%'
        // and '_' act as wildcards, as typed.
        const QString pattern = QLatin1Char('%') + StoredForm(m_panel.txtSearchName->text()) + QLatin1Char('%');
        // selectMatching ends in the name column, so the operator text follows it and the pattern
        // is bound as its one value.
        opened = rs.open(gConnection,
                         QLatin1String(m_table.selectMatching) + likeOperator(*gConnection)
                             + QLatin1String(m_table.orderByName),
                         {pattern}, &error);
    }
    if (!opened) {
        // The list keeps the rows it held.
        Msg::critical(error);
        return;
    }
    QTreeWidget *list = m_panel.list;
    // The old rows go only after the query opened; the new items are built first and then added in
    // one call.
    list->clear();
    const int columns = rs.columnCount();
    QList<QTreeWidgetItem *> items;
    while (rs.next()) {
        // The key in column 0 is kept as read; the shown columns are trimmed.
        QStringList texts{rs.value(0).toString()};
        for (int c = 1; c < columns; ++c)
            texts << TrimSpaces(rs.value(c).toString());
        items << new QTreeWidgetItem(texts);
    }
    list->addTopLevelItems(items);
    if (!rs.readError().isEmpty())
        Msg::critical(rs.readError());
}

bool SearchListEditor::selectedListId(int *id) const
{
    QTreeWidget *list = m_panel.list;
    // It returns false for an empty list, for no current item, for a current item that is not
    // selected, or for a key that is not an integer; *id is untouched in each case.
    if (list->topLevelItemCount() == 0)
        return false;
    const QTreeWidgetItem *item = list->currentItem();
    if (!item || !item->isSelected())
        return false;
    bool ok = false;
    const int value = item->text(0).toInt(&ok);
    if (!ok)
        return false;
    *id = value;
    return true;
}

bool SearchListEditor::ReadRecord(int id, bool *found, QString *error)
{
    RecordSet rs;
    if (!rs.open(gConnection, QLatin1String(m_table.selectOne), {id}, error))
        return false;
    *found = rs.next();
    if (!rs.readError().isEmpty()) {
        *error = rs.readError();
        return false;
    }
    // A missing row is not an error: the result is true with *found false, and the boxes keep
    // their text.
    if (!*found)
        return true;
    // Box i takes column i of selectOne; the contacts have nine boxes for nine columns.
    for (int i = 0; i < m_boxes.size(); ++i)
        SetStoredText(m_boxes[i], TrimSpaces(rs.value(i).toString()));
    return true;
}

bool SearchListEditor::ValidateFields()
{
    // The first required box that is empty after trimming shows its message and stops the test; a
    // box of spaces counts as empty.
    for (const Required &r : std::as_const(m_required)) {
        if (TrimSpaces(BoxText(r.box)).isEmpty()) {
            Msg::exclamation(r.message);
            return false;
        }
    }
    return true;
}

bool SearchListEditor::CheckDuplicate(bool *duplicate, QString *error)
{
    // The names of these lists have no length limit.
    return NameTaken(m_table.table, m_table.keyColumn, m_table.nameColumn, storedValue(m_boxes.first()), mEditMode,
                     mRecordID, duplicate, error, NameIndex::DigestOnPostgres);
}

bool SearchListEditor::WriteRecord(QString *error)
{
    // The values are the boxes in order and then gUserID for UpdatedBy. An insert puts the key
    // first and an update puts it last; for the contacts both bind 1 + 9 + 1 = 11 values.
    QVariantList values;
    for (const QWidget *box : std::as_const(m_boxes))
        values << storedValue(box);
    values << int(gUserID);
    if (!mEditMode)
        return insertRow(QLatin1String(m_table.insert), QVariantList{mRecordID} + values, error);
    return updateRow(QLatin1String(m_table.update), values + QVariantList{mRecordID}, error);
}

#pragma once
#include "app/EditorWindow.h"

#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// An editor of a list of named records (the internet references, the
// important contacts) whose record list lies in a panel of its own: over the
// entry fields when shown, with "Show all" and a search on the name above the
// list, and a fifth button, Print List, for the printed list of all records.
// A window describes its table and controls; this class does the rest.
class SearchListEditor : public EditorWindow
{
    Q_OBJECT
public:
    explicit SearchListEditor(QWidget *parent = nullptr);

    // 0 Reset, 1 Edit, 2 Save, 3 Close, 4 Print List.
    void cmd_Click(int index) override;

public slots:
    // Edit: brings the search box in line with "Show all", fills the list
    // and shows the panel.
    void ShowList() override;
    // Search: fills the list on the current setting and search text.
    void cmdSearch_Click();
    // Any change of "Show all": ticked, the search box is emptied and
    // disabled; cleared, it is enabled and keeps its text.
    void chkShowAll_Click();
    // A click on the label "Show all" toggles the check box.
    void lblShowAll_Click();
    // The printed list of every stored record; the window plays no part.
    void PrintList();

protected:
    // A required text box and the message when it is empty.
    struct Required
    {
        QWidget *box;
        QString message;
    };
    // The window's table. Statements are constant text; their values are bound.
    struct Table
    {
        const char *table;      // as written in statements, e.g. "\"References\""
        const char *keyColumn;  // e.g. "RefID"
        const char *nameColumn; // the unique name, e.g. "RefName"
        // Key and shown columns of every row, and of the rows whose name
        // matches a bound pattern; both ordered by name.
        const char *selectAll;
        const char *selectMatching; // ends in the name column, the match follows
        const char *orderByName;
        // The boxes' columns of the row whose key is bound.
        const char *selectOne;
        // Key, the boxes' columns, UpdatedBy; and the boxes' columns,
        // UpdatedBy, then the key.
        const char *insert;
        const char *update;
        QString duplicate; // the duplicate message
    };
    struct Panel
    {
        QWidget *fields; // the entry area the panel lies over
        QWidget *fraList;
        QCheckBox *chkShowAll;
        QLabel *lblShowAll;
        QLineEdit *txtSearchName;
        QPushButton *cmdSearch;
        QTreeWidget *list; // first column: the key, not shown
    };

    // Called by the window once its controls exist. boxes: the text boxes
    // (line or plain-text edits) in the table's column order, the name
    // first; required: those that must not be empty, in the order tested.
    // editTicksShowAll: Edit ticks "Show all" (else it applies the user's
    // setting to the search box).
    void setupList(const Table &table, const Panel &panel, const QList<QWidget *> &boxes,
                   const QList<Required> &required, bool editTicksShowAll, void (*printList)());

    QAbstractItemView *recordList() const override;
    void ShowRecordList(bool shown) override;
    void FillRecordList() override { FillListView(); }
    bool selectedListId(int *id) const override;
    bool ReadRecord(int id, bool *found, QString *error) override;
    bool ValidateFields() override;
    bool CheckDuplicate(bool *duplicate, QString *error) override;
    QString DuplicateMessage() const override { return m_table.duplicate; }
    QString KeyField() const override { return QString::fromLatin1(m_table.keyColumn); }
    QString KeySource() const override { return QString::fromLatin1(m_table.table); }
    bool WriteRecord(QString *error) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Fills the list on gConnection (open): every row, or those whose name
    // contains the search text. The rows read stay when a row fails.
    void FillListView();

    Table m_table{};
    Panel m_panel{};
    QList<QWidget *> m_boxes;
    QList<Required> m_required;
    bool m_editTicksShowAll = false;
    void (*m_printList)() = nullptr;
};

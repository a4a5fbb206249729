#pragma once
#include "app/EditorWindow.h"
#include "lists/ListEditorSupport.h"

#include <QList>
#include <QString>
#include <QVariant>

class ClickComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// An editor of one classification list: a name box, optional parent boxes
// (category, sub-category) whose selected entries' identifiers are stored
// with the name, and a list box of all names.
class ClassificationEditor : public EditorWindow
{
    Q_OBJECT
public:
    explicit ClassificationEditor(QWidget *parent = nullptr);

protected:
    struct Table
    {
        const char *table;      // e.g. "DocumentSubCategory"
        const char *keyColumn;  // e.g. "SubCatID"
        const char *nameColumn; // e.g. "SubCategory"
        QString missingName;    // validation message of an empty name
        QString duplicate;      // duplicate message
    };
    struct ParentBox
    {
        ClickComboBox *box;
        const char *column; // the parent's key column in this table
        QString missing;    // validation message of a box without selection
    };

    // Called by the window once its controls exist: the parents in the
    // order they are checked, loaded and stored.
    void setupClassification(const Table &table, QLineEdit *nameBox, QListWidget *list,
                             const QList<ParentBox> &parents = {});

    // The window's own loading: the category box (when given) filled with
    // every category, then the captions, in one connection.
    void LoadWindow(ClickComboBox *categoryBox, const QList<CaptionLabel> &labels, const char *titleColumn);

    QAbstractItemView *recordList() const override;
    void FillRecordList() override;
    bool ReadRecord(int id, bool *found, QString *error) override;
    bool ValidateFields() override;
    bool CheckDuplicate(bool *duplicate, QString *error) override;
    QString DuplicateMessage() const override { return m_table.duplicate; }
    QString KeyField() const override { return QString::fromLatin1(m_table.keyColumn); }
    QString KeySource() const override { return QString::fromLatin1(m_table.table); }
    bool WriteRecord(QString *error) override;

private:
    Table m_table{};
    QLineEdit *m_name = nullptr;
    QListWidget *m_list = nullptr;
    QList<ParentBox> m_parents;
};

/*
 * Implements the EditorWindow hooks once for any classification table, described by a Table and a
 * list of ParentBox entries, so one class serves lists with zero, one or two parent levels.
 * setupClassification has to run first, because every hook reads the table description, name box,
 * list and parents it stores. LoadWindow fills the category box and the captions on one
 * connection. ReadRecord, ValidateFields and WriteRecord each walk m_parents in the same order, so
 * the n-th parent column always pairs with the n-th box and the name comes after the parents.
 */
#include "lists/ClassificationEditor.h"

#include "data/Connection.h"
#include "data/GenMod.h"
#include "data/Rights.h"
#include "platform/ClickComboBox.h"
#include "platform/MessageBox.h"
#include "platform/TextBoxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSizePolicy>

ClassificationEditor::ClassificationEditor(QWidget *parent)
    : EditorWindow(parent)
{
}

void ClassificationEditor::setupClassification(const Table &table, QLineEdit *nameBox, QListWidget *list,
                                               const QList<ParentBox> &parents)
{
    m_table = table;
    m_name = nameBox;
    m_list = list;
    m_parents = parents;
    // The list keeps its place below the fields while it is hidden, so the
    // window does not change its size when Edit shows it.
    QSizePolicy policy = list->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    list->setSizePolicy(policy);
    setupEditor();
}

void ClassificationEditor::LoadWindow(ClickComboBox *categoryBox, const QList<CaptionLabel> &labels,
                                      const char *titleColumn)
{
    // Without a connection nothing is filled and the design captions stay.
    if (!OpenConnection())
        return;
    if (categoryBox)
        FillCombo(QStringLiteral("CatID, DocCategory"),
                  QStringLiteral("DocumentCategory ORDER BY casefold(DocCategory), DocCategory, CatID"), categoryBox);
    QString error;
    // A caption failure is reported but leaves the filled category box as it is; the connection is
    // still closed below.
    if (!ApplyFieldCaptions(this, labels, titleColumn, &error))
        Msg::critical(error);
    CloseConnection();
}

QAbstractItemView *ClassificationEditor::recordList() const
{
    return m_list;
}

void ClassificationEditor::FillRecordList()
{
    const QString name = QLatin1String(m_table.nameColumn);
    const QString key = QLatin1String(m_table.keyColumn);
    // Sorting by the folded name, then the exact name, then the key gives a fixed order: "apple"
    // and "Apple" fold alike and are then ordered by their exact text, and identical names by key.
    // For DocumentType this selects "TypeID, DocType" from "DocumentType ORDER BY
    // casefold(DocType), DocType, TypeID".
    FillList(key + QStringLiteral(", ") + name,
             QStringLiteral("%1 ORDER BY casefold(%2), %2, %3").arg(QLatin1String(m_table.table), name, key), m_list);
}

bool ClassificationEditor::ReadRecord(int id, bool *found, QString *error)
{
    // Column i of the result is parent i and the name is the last column, at index
    // m_parents.size(); for child categories this gives "SELECT CatID, SubCatID, ChildCategory
    // FROM DocumentChildCategory WHERE ChildCatID = ?".
    QStringList columns;
    for (const ParentBox &p : m_parents)
        columns << QLatin1String(p.column);
    columns << QLatin1String(m_table.nameColumn);
    RecordSet rs;
    if (!rs.open(gConnection,
                 QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                     .arg(columns.join(QStringLiteral(", ")), QLatin1String(m_table.table),
                          QLatin1String(m_table.keyColumn)),
                 {id}, error))
        return false;
    *found = rs.next();
    // A missing row is not an error: the answer is true with *found false and the fields left as
    // they were.
    if (!*found)
        return true;
    // Parents first, in order: choosing the category refills the
    // sub-category box (on a connection of its own) before the sub-category
    // is looked for in it; this row stays readable meanwhile.
    for (int i = 0; i < m_parents.size(); ++i)
        SelectComboById(m_parents[i].box, rs.value(i));
    SetStoredText(m_name, TrimSpaces(rs.value(int(m_parents.size())).toString()));
    return true;
}

bool ClassificationEditor::ValidateFields()
{
    for (const ParentBox &p : m_parents) {
        // Only a box with no selection counts as missing, and the first such box in m_parents
        // order supplies the message.
        if (p.box->currentIndex() < 0) {
            Msg::exclamation(p.missing);
            return false;
        }
    }
    // A name made only of spaces is rejected like an empty one.
    if (TrimSpaces(m_name->text()).isEmpty()) {
        Msg::exclamation(m_table.missingName);
        return false;
    }
    return true;
}

bool ClassificationEditor::CheckDuplicate(bool *duplicate, QString *error)
{
    // The name is compared without regard to case; in edit mode the loaded record is excluded, so
    // saving it with its own name is not a duplicate.
    return NameTaken(m_table.table, m_table.keyColumn, m_table.nameColumn, StoredText(m_name), mEditMode,
                     mRecordID, duplicate, error);
}

bool ClassificationEditor::WriteRecord(QString *error)
{
    // Columns in the table's order: key, parents, name, UpdatedBy.
    QStringList columns;
    QVariantList values;
    for (const ParentBox &p : m_parents) {
        columns << QLatin1String(p.column);
        // selectedId gives 0 for a box without a selection.
        values << p.box->selectedId();
    }
    columns << QLatin1String(m_table.nameColumn) << QStringLiteral("UpdatedBy");
    values << StoredText(m_name) << int(gUserID);
    const QString table = QLatin1String(m_table.table);
    const QString key = QLatin1String(m_table.keyColumn);
    if (!mEditMode) {
        // One mark per column plus one for the key: for a sub-category the columns are CatID,
        // SubCategory, UpdatedBy, so four marks give "INSERT INTO DocumentSubCategory (SubCatID,
        // CatID, SubCategory, UpdatedBy) VALUES (?, ?, ?, ?)", with mRecordID bound first.
        QStringList marks(columns.size() + 1, QStringLiteral("?"));
        return insertRow(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4)")
                             .arg(table, key, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                         QVariantList{mRecordID} + values, error);
    }
    // Joining with " = ?, " plus the template's final " = ?" gives "SET CatID = ?, SubCategory =
    // ?, UpdatedBy = ?"; the key is bound last to match the WHERE mark.
    return updateRow(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                         .arg(table, columns.join(QStringLiteral(" = ?, ")), key),
                     values + QVariantList{mRecordID}, error);
}

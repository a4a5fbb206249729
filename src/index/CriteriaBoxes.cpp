/*
 * Fills the lookup boxes shared by the index and search windows, and sets their field captions
 * from the stored ones, falling back to built-in texts.
 */
#include "index/CriteriaBoxes.h"

#include "app/ChildWindow.h"
#include "data/GenMod.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QLabel>

void FillTypeCategoryFileBoxes(QComboBox *type, QComboBox *category, QComboBox *file)
{
    // Names are ordered case-insensitively, then by exact text and id, so equal names keep a fixed
    // order.
    FillCombo(QStringLiteral("TypeID, DocType"),
              QStringLiteral("DocumentType ORDER BY casefold(DocType), DocType, TypeID"), type);
    FillCombo(QStringLiteral("CatID, DocCategory"),
              QStringLiteral("DocumentCategory ORDER BY casefold(DocCategory), DocCategory, CatID"), category);
    FillCombo(QStringLiteral("FileID, FileNumber"),
              QStringLiteral("\"File\" ORDER BY casefold(FileNumber), FileNumber, FileID"), file);
}

bool ShowFieldCaptions(QLabel *const (&labels)[FieldCaptions::Count], const QStringList &builtIn)
{
    FieldCaptions captions;
    QString error;
    if (!ReadFieldCaptions(&captions, &error)) {
        Msg::critical(error);
        return false;
    }
    for (int i = 0; i < FieldCaptions::Count; ++i)
        SetCaptionText(labels[i], captions.stored ? captions.text[i] + QStringLiteral(" :") : builtIn.value(i));
    return true;
}

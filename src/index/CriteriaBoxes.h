#pragma once
#include "data/FieldCaptions.h"

#include <QStringList>

class QComboBox;
class QLabel;

// What the index and search windows both load, on gConnection (open).

// Fills the document-type, category and paper-file boxes, ordered by name.
void FillTypeCategoryFileBoxes(QComboBox *type, QComboBox *category, QComboBox *file);

// Shows the stored captions (each followed by " :") on the six labels, in
// FieldCaptions' column order, or the window's built-in captions while none
// are stored. False after showing the error when they cannot be read.
bool ShowFieldCaptions(QLabel *const (&labels)[FieldCaptions::Count], const QStringList &builtIn);

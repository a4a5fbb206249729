#pragma once

class QComboBox;

// The level of the classification that a cascade step refills.
enum class CascadeLevel
{
    SubCategory,   // the sub-categories of the chosen category
    ChildCategory, // the child categories of the chosen sub-category
};

// The order of the entries that a cascade step fills in.
enum class CascadeOrder
{
    ByName,     // by name, ignoring letter case
    AsReturned, // as the database returns them
};

// One step of the category -> sub-category -> child-category cascade, run
// whenever the selection of the box above changes: when it has an entry
// selected, the box below is refilled through FillCombo with the rows that
// belong to that entry (item data the key, text the name) and is left
// without a selection; the connection is opened and released here. A box
// above without a selection, or a connection that does not open, changes
// nothing. FillCombo reports its own failures.
void CascadeClassification(const QComboBox *above, QComboBox *below, CascadeLevel level, CascadeOrder order);

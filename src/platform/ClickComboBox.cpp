/*
 * Turns user picks and code selections alike into one Click signal, and keeps the box
 * non-editable.
 */
#include "platform/ClickComboBox.h"

ClickComboBox::ClickComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    // activated fires for a user's choice even when the same entry is picked again.
    connect(this, &QComboBox::activated, this, [this](int) { emit Click(); });
}

void ClickComboBox::setListIndex(int index)
{
    setCurrentIndex(index);
    // Emitted even when the index did not change.
    emit Click();
}

int ClickComboBox::selectedId() const
{
    const int i = currentIndex();
    return i < 0 ? 0 : itemData(i).toInt();
}

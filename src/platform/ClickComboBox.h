#pragma once
#include <QComboBox>

// A drop-down list whose Click handling runs both when the user picks an entry
// and when the code selects one with setListIndex(), even the entry already
// selected. Windows connect their "<box>_Click" handler to Click().
class ClickComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ClickComboBox(QWidget *parent = nullptr);

    // Selects entry index (-1: no selection) and runs the Click handling.
    void setListIndex(int index);
    int listIndex() const { return currentIndex(); }
    // Item data of the selected entry, or 0 without a selection.
    int selectedId() const;

signals:
    void Click();
};

#pragma once
#include <QWidget>
#include <functional>

class QAbstractItemView;

// The base of every child window of the main window: Esc that no control of
// the window took presses the window's Close button, and CloseWindow closes
// the window's sub-window in the main window (or the window itself when it
// stands alone, as in tests).
class ChildForm : public QWidget
{
    Q_OBJECT
public:
    explicit ChildForm(QWidget *parent = nullptr);

public slots:
    // Closes the window (its sub-window in the main window), dropping its state.
    void CloseWindow();

protected:
    // Runs handler on every double-click in list: on an entry (the list's
    // doubleClicked) and on its empty space below the entries, where the
    // selection stays; the handler acts on the selected entry, if any.
    void ConnectListDoubleClick(QAbstractItemView *list, std::function<void()> handler);
    // After Reset, and after a save that leaves the window open: the focus
    // goes to the window's first box, in its keyboard order, that takes text
    // (shown, enabled and editable; the line edits of combo boxes and date
    // pickers do not count), so that the next entry can be typed at once.
    void FocusFirstTextBox();
    // What Esc does: press the window's Close button. Default: CloseWindow().
    virtual void EscapePressed();
    void keyPressEvent(QKeyEvent *event) override;
};

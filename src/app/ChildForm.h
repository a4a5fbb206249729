#pragma once
#include <QWidget>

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
    // What Esc does: press the window's Close button. Default: CloseWindow().
    virtual void EscapePressed();
    void keyPressEvent(QKeyEvent *event) override;
};

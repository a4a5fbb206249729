#include "app/ChildForm.h"

#include <QKeyEvent>
#include <QMdiSubWindow>

ChildForm::ChildForm(QWidget *parent)
    : QWidget(parent)
{
}

void ChildForm::CloseWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void ChildForm::EscapePressed()
{
    CloseWindow();
}

void ChildForm::keyPressEvent(QKeyEvent *event)
{
    // An open drop-down list or calendar is a window of its own and closes
    // itself; only an Esc that no control took reaches this point.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        EscapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

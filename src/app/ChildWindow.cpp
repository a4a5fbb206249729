#include "app/ChildWindow.h"

#include <QPalette>
#include <QWidget>

void CenterForm(QWidget *)
{
}

void ChildWindowPrologue(QWidget *window)
{
    window->setAutoFillBackground(true);
    CenterForm(window);
}

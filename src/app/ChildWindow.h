#pragma once
#include <QString>

class QWidget;

// Centres a child window in the main window's workspace (no clamping: a
// window larger than the workspace gets a negative position).
void CenterForm(QWidget *window);

// The first steps of every child window's loading: the main window's
// background picture, the button-face back colour, CenterForm.
void ChildWindowPrologue(QWidget *window);

// Creates the child window the main window knows by this name
// ("frmDocType", "frmIndexDocument", ...), or nullptr for a name it does not know.
QWidget *CreateChildWindow(const QString &name);

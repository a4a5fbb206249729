#pragma once
#include <QPointF>
#include <QSizeF>
#include <QString>

class QLabel;
class QString;
class QWidget;

// Centres a child window in the main window's workspace (no clamping: a
// window larger than the workspace gets a negative position). A window that
// does not lie in the main window's workspace stays where it is.
void CenterForm(QWidget *window);

// The position CenterForm gives: half the workspace size minus half the
// window's outer size, exactly (halves of odd sizes included).
QPointF CenterFormPosition(const QSizeF &workspace, const QSizeF &outer);

// The first steps of every child window's loading: the main window's
// background picture, the button-face back colour, CenterForm. Call it first
// in the constructor; the centring itself runs when the window is first
// shown, once it sits in the workspace at its full size.
void ChildWindowPrologue(QWidget *window);

// Shows a caption from the settings or the database on its label. A caption
// wider than the longest built-in one is shortened with an ellipsis (the
// whole text in the label's tool tip) rather than widening its window.
void SetCaptionText(QLabel *label, const QString &text);

// The whole caption last given to the label by SetCaptionText, however the
// label shows it; the label's text when it never got one. Texts built from
// captions (criteria, printed headings) use this, never the shown text.
QString CaptionText(const QLabel *label);

// Creates the child window the main window knows by this name
// ("frmDocType", "frmIndexDocument", ...), or nullptr for a name it does not know.
QWidget *CreateChildWindow(const QString &name);

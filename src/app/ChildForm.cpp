/*
 * Gives every child window its shared behaviour: closing through the enclosing workspace
 * sub-window, Esc handling, focusing the first box that takes text, and list double-clicks that
 * run one handler whether they hit an entry or the empty space. keyPressEvent sends an Esc that no
 * control took to the virtual EscapePressed, whose default calls CloseWindow.
 * ConnectListDoubleClick joins the list's doubleClicked signal with a filter object on the list's
 * viewport. The list owns that filter, so it lives as long as the list.
 */
#include "app/ChildForm.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
// Watches a list's viewport for a double-click that hits no entry: the list
// reports none itself.
class EmptySpaceDoubleClick : public QObject
{
public:
    // Parenting the filter to the list lets Qt delete it with the list. It watches the viewport
    // because an item view's mouse events arrive there, not at the list itself.
    EmptySpaceDoubleClick(QAbstractItemView *list, std::function<void()> handler)
        : QObject(list)
        , m_list(list)
        , m_handler(std::move(handler))
    {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick && watched == m_list->viewport()) {
            const auto *mouse = static_cast<const QMouseEvent *>(event);
            // Only a left double-click whose point maps to no valid index counts here. A
            // double-click on an entry is already reported through doubleClicked, so catching it
            // here too would run the handler twice.
            if (mouse->button() == Qt::LeftButton && !m_list->indexAt(mouse->position().toPoint()).isValid())
                m_handler();
        }
        // Passing the base result on lets the list process the event as usual, so its own
        // selection handling is unchanged.
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *m_list;
    std::function<void()> m_handler;
};
} // namespace

ChildForm::ChildForm(QWidget *parent)
    : QWidget(parent)
{
}

void ChildForm::CloseWindow()
{
    // Inside the main window this form is the widget of a QMdiSubWindow, and closing that frame
    // closes the whole sub-window. A form with no such parent closes itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void ChildForm::ConnectListDoubleClick(QAbstractItemView *list, std::function<void()> handler)
{
    // The lambda holds its own copy of handler, so the original can still be moved into the filter
    // on the next line.
    connect(list, &QAbstractItemView::doubleClicked, this, [handler] { handler(); });
    // The filter's constructor parents it to list, so this bare new is owned from the start.
    new EmptySpaceDoubleClick(list, std::move(handler));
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
        // Accepting the event keeps it from travelling on to the parent widget.
        event->accept();
        EscapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChildForm::FocusFirstTextBox()
{
    auto takesText = [this](const QWidget *w) {
        // A widget qualifies only when it lies inside this form, takes Tab focus, is enabled, and
        // would be visible once this form is shown.
        if (!isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(this))
            return false;
        // A line edit counts only when it is editable and not the inner editor of a combo box or a
        // spin box. Date editors derive from QAbstractSpinBox, so their editors are skipped too.
        if (auto *line = qobject_cast<const QLineEdit *>(w))
            return !line->isReadOnly() && !qobject_cast<QComboBox *>(w->parentWidget())
                && !qobject_cast<QAbstractSpinBox *>(w->parentWidget());
        if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            return !plain->isReadOnly();
        if (auto *rich = qobject_cast<const QTextEdit *>(w))
            return !rich->isReadOnly();
        return false;
    };
    // Walks the focus chain from the widget after this form until it wraps back to the form, so
    // the first match in tab order wins. When nothing matches, focus stays where it was.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (takesText(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

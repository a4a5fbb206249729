/*
 * Shows the program's message boxes, or answers through an installed handler without showing
 * anything. The real box is modal over the active window, with plain text so that markup
 * characters in a message show as typed.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QScopeGuard>

namespace Msg {
namespace {
Handler &handler()
{
    static Handler h;
    return h;
}
} // namespace

void setHandler(Handler h) { handler() = std::move(h); }

Answer show(const QString &text, Icon icon, Buttons buttons)
{
    if (handler())
        return handler()(text, icon, buttons);

    // A message often comes while the hourglass is up: the box shows the
    // normal pointer, and the hourglass comes back when it closes.
    QList<QCursor> hourglass;
    // Override cursors form a stack. All are popped and kept bottom first, so that the guard
    // pushes them back in their order whichever return runs.
    while (const QCursor *c = QGuiApplication::overrideCursor()) {
        hourglass.prepend(*c);
        QGuiApplication::restoreOverrideCursor();
    }
    const auto restore = qScopeGuard([&hourglass] {
        for (const QCursor &c : std::as_const(hourglass))
            QGuiApplication::setOverrideCursor(c);
    });

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Tavelin"));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes is the default button. Any result other than Yes counts as No.
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

} // namespace Msg

#include "app/ChildWindow.h"

#include <QLabel>

#include "app/Pictures.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {
// The dynamic property that keeps a caption's whole text beside the shown one.
constexpr char kWholeCaption[] = "tavelinWholeCaption";

// Centres its window when the window is first shown.
class CenterOnFirstShow : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *window = static_cast<QWidget *>(watched);
            window->removeEventFilter(this);
            CenterForm(window);
            deleteLater();
        }
        return false;
    }
};

// Draws the workspace picture unscaled from the window's top-left corner,
// over the back colour, before the window paints anything of its own.
class PictureBackground : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *window = static_cast<QWidget *>(watched);
            QPainter p(window);
            p.setClipRegion(static_cast<QPaintEvent *>(event)->region());
            p.drawPixmap(0, 0, Pictures::workspacePicture());
        }
        return false;
    }
};
} // namespace

QPointF CenterFormPosition(const QSizeF &workspace, const QSizeF &outer)
{
    return QPointF(workspace.width() / 2.0 - outer.width() / 2.0,
                   workspace.height() / 2.0 - outer.height() / 2.0);
}

void CenterForm(QWidget *window)
{
    // The outer window is the sub-window frame that holds the child.
    QWidget *outer = window;
    auto *sub = qobject_cast<QMdiSubWindow *>(window);
    if (!sub)
        sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    if (!sub || !sub->mdiArea())
        return;
    outer = sub;
    const QPointF pos = CenterFormPosition(sub->mdiArea()->viewport()->size(), outer->size());
    // Half pixels fall to the pixel on their left or above.
    outer->move(static_cast<int>(std::floor(pos.x())), static_cast<int>(std::floor(pos.y())));
}

void ChildWindowPrologue(QWidget *window)
{
    // 1. The workspace picture, drawn unscaled from the top-left corner;
    // 2. the button-face colour where the window is larger than the picture.
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    // Captions on the picture stay readable in white.
    pal.setColor(QPalette::WindowText, Qt::white);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    window->installEventFilter(new PictureBackground(window));
    // 3. CenterForm, once the window sits in the workspace at its size.
    window->installEventFilter(new CenterOnFirstShow(window));
}

void SetCaptionText(QLabel *label, const QString &text)
{
    // Room for the longest built-in caption, so that no built-in caption,
    // nor a stored one of like length, is ever shortened.
    const int room = std::max(label->fontMetrics().averageCharWidth() * 22,
                              label->fontMetrics().horizontalAdvance(QStringLiteral("Document Child Category :")));
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, room);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
    label->setProperty(kWholeCaption, text);
}

QString CaptionText(const QLabel *label)
{
    const QVariant whole = label->property(kWholeCaption);
    return whole.isValid() ? whole.toString() : label->text();
}

/*
 * Shows the about box as a frameless, fixed-size modal dialog, painted with the about picture and
 * centred on its screen when shown. Releasing the left button on the face, or on the close label
 * through the event filter, accepts the dialog. ShowModal passes the owner to a stored handler
 * when one is set, and then opens no box at all.
 */
#include "app/frmAbout.h"
#include "ui_frmAbout.h"

#include "app/Pictures.h"
#include "platform/TextBoxes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {
// A function static: created on first use and replaced by setShowHandler.
frmAbout::ShowHandler &showHandler()
{
    static frmAbout::ShowHandler handler;
    return handler;
}
} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , ui(std::make_unique<Ui::frmAbout>())
{
    ui->setupUi(this);
    ApplyTextLimits(this);
    setFixedSize(size());
    setModal(true);
    ui->lblClose->setCursor(Pictures::handCursor());
    ui->lblClose->installEventFilter(this);
}

frmAbout::~frmAbout() = default;

void frmAbout::setShowHandler(ShowHandler handler) { showHandler() = std::move(handler); }

void frmAbout::ShowModal(QWidget *owner)
{
    if (showHandler()) {
        showHandler()(owner);
        return;
    }
    frmAbout box(owner);
    box.exec();
}

void frmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmAbout::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, Pictures::aboutPicture(size()));
}

void frmAbout::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release inside the window counts, so pressing and then dragging off the window closes
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Form_Click();
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lblClose && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && ui->lblClose->rect().contains(mouse->position().toPoint())) {
            lblClose_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::Form_Click() { accept(); }

void frmAbout::lblClose_Click() { accept(); }

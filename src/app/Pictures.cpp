#include "app/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Pictures {

QPixmap loginPicture(const QSize &size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0.0, QColor(0x2f, 0x5d, 0x3a));
    g.setColorAt(1.0, QColor(0x6b, 0x43, 0x23));
    p.fillRect(pm.rect(), g);

    // A stack of index cards on the left.
    const QRectF base(28, 70, 96, 120);
    for (int i = 2; i >= 0; --i) {
        const QRectF card = base.translated(i * 8, -i * 8);
        p.setPen(QPen(QColor(0x3a, 0x2a, 0x18), 1.5));
        p.setBrush(i == 0 ? QColor(0xfb, 0xf4, 0xe4) : QColor(0xe9, 0xdc, 0xc0));
        p.drawRoundedRect(card, 6, 6);
    }
    p.setPen(QPen(QColor(0x9a, 0x7a, 0x52), 2));
    for (int line = 0; line < 5; ++line) {
        const qreal y = base.top() + 26 + line * 18;
        p.drawLine(QPointF(base.left() + 12, y), QPointF(base.right() - 12, y));
    }
    p.setPen(QPen(QColor(0xff, 0xff, 0xff, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

} // namespace Pictures

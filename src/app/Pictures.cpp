/*
 * Draws every picture the program shows with QPainter rather than loading image files. The panel's
 * green and brown recur in the login face, button faces, panel, about box and window icon, and
 * drawCards paints the stack of index cards shown on the login and about faces. The panel,
 * workspace and hand cursor are built once, on the first call, and held in function statics, so
 * every caller gets a reference to the same object. The other pictures are drawn anew on each
 * call, at the size asked for where one is taken.
 */
#include "app/Pictures.h"

#include <QBitmap>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace Pictures {

namespace {
// The panel and button colours: green at the left, brown at the right.
const QColor PanelGreen(0x2f, 0x5d, 0x3a);
const QColor PanelBrown(0x6b, 0x43, 0x23);

// The gradient runs from x 0 to width along the top edge, so the colour changes only horizontally;
// a fill as wide as width shows green at its left edge and brown at its right.
QLinearGradient panelGradient(qreal width)
{
    QLinearGradient g(0, 0, width, 0);
    g.setColorAt(0.0, PanelGreen);
    g.setColorAt(1.0, PanelBrown);
    return g;
}

// A small stack of index cards, the program's emblem.
void drawCards(QPainter &p, const QRectF &base, qreal step)
{
    // The back card (i = 2) is drawn first and the front card last, so each card covers the one
    // behind it; each step moves a card right by step and up by step. For base at (28,70) and step
    // 8, the back card sits at (44,54).
    for (int i = 2; i >= 0; --i) {
        const QRectF card = base.translated(i * step, -i * step);
        p.setPen(QPen(QColor(0x3a, 0x2a, 0x18), 1.5));
        p.setBrush(i == 0 ? QColor(0xfb, 0xf4, 0xe4) : QColor(0xe9, 0xdc, 0xc0));
        p.drawRoundedRect(card, 6, 6);
    }
    p.setPen(QPen(QColor(0x9a, 0x7a, 0x52), 2));
    // The ruled lines go only on the front card, 18 apart, starting 26 below its top and leaving
    // about 30 of the height free. For a height of 120 that gives (120 - 30) / 18 = 5 lines, at
    // offsets 26 to 98.
    const int lines = static_cast<int>((base.height() - 30) / 18);
    for (int line = 0; line < lines; ++line) {
        const qreal y = base.top() + 26 + line * 18;
        p.drawLine(QPointF(base.left() + 12, y), QPointF(base.right() - 12, y));
    }
}
} // namespace

QPixmap loginPicture(const QSize &size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Unlike the button faces, this gradient runs from corner to corner, so the colour shifts
    // along both axes.
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0.0, PanelGreen);
    g.setColorAt(1.0, PanelBrown);
    p.fillRect(pm.rect(), g);

    // A stack of index cards on the left.
    drawCards(p, QRectF(28, 70, 96, 120), 8);
    p.setPen(QPen(QColor(0xff, 0xff, 0xff, 90), 1));
    p.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one pixel keeps the frame's right and bottom edges inside the
    // pixmap; white at alpha 90 makes the frame faint.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

QPixmap buttonFace(const QString &caption, bool hover)
{
    // A fresh pixmap is made on each call. The gradient covers all of it, so it needs no fill
    // first.
    QPixmap pm(ButtonFaceSize);
    QPainter p(&pm);
    p.fillRect(pm.rect(), panelGradient(ButtonFaceSize.width()));
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    // A faint shadow keeps the letters readable on both ends of the bar.
    p.setPen(QColor(0, 0, 0, 110));
    // The shadow's rectangle is the face moved one pixel right and down, so the centred shadow
    // lies just off the letters drawn next.
    p.drawText(QRect(QPoint(1, 1), ButtonFaceSize), Qt::AlignCenter, caption);
    p.setPen(hover ? QColor(0xff, 0xee, 0x00) : QColor(Qt::white));
    p.drawText(pm.rect(), Qt::AlignCenter, caption);
    return pm;
}

const QPixmap &panelPicture()
{
    // The lambda runs once, on the first call; later calls return the same pixmap. Its width, 192,
    // equals the button faces' width, so the panel's gradient lines up with theirs.
    static const QPixmap pm = [] {
        QPixmap out(192, 1024);
        QPainter p(&out);
        p.fillRect(out.rect(), panelGradient(192));
        return out;
    }();
    return pm;
}

const QPixmap &workspacePicture()
{
    static const QPixmap pm = [] {
        const QSize size(1821, 1024);
        QPixmap out(size);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient base(0, 0, size.width(), size.height());
        base.setColorAt(0.0, QColor(0xb3, 0x4a, 0x1c));
        base.setColorAt(0.5, QColor(0x8a, 0x3b, 0x1f));
        base.setColorAt(1.0, QColor(0x6e, 0x22, 0x1a));
        p.fillRect(out.rect(), base);
        // Soft blots of orange, brown and red; each fades out to nothing, so
        // together they read as a blurred wash.
        const QColor colours[] = {QColor(0xf0, 0x8a, 0x24), QColor(0x7a, 0x4a, 0x26),
                                  QColor(0xc8, 0x2a, 0x1e), QColor(0xe6, 0x6a, 0x1a),
                                  QColor(0x5a, 0x2e, 0x1a), QColor(0xd9, 0x50, 0x2a)};
        QRandomGenerator rng(1821); // fixed seed: the same picture on every run
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 36; ++i) {
            // bounded(n) answers values from 0 to n - 1, so every centre falls inside the picture,
            // while the blots themselves may run past its edges.
            const QPointF centre(rng.bounded(size.width()), rng.bounded(size.height()));
            // Radii run from 180 to 599 and alphas from 90 to 149. Because each gradient reaches
            // alpha 0 at the radius, no ellipse shows a visible edge.
            const qreal radius = 180 + rng.bounded(420);
            // i % 6 cycles through the six colours, so each one is used six times over the 36
            // blots.
            QColor inner = colours[i % 6];
            inner.setAlpha(90 + rng.bounded(60));
            QColor outer = inner;
            outer.setAlpha(0);
            QRadialGradient g(centre, radius);
            g.setColorAt(0.0, inner);
            g.setColorAt(1.0, outer);
            p.setBrush(g);
            p.drawEllipse(centre, radius, radius);
        }
        return out;
    }();
    return pm;
}

QPixmap databasePicture()
{
    QPixmap pm(32, 32);
    // The pixmap starts transparent so that only the cylinder shows, since a new QPixmap's
    // contents are undefined.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor edge(0x3a, 0x4a, 0x5c);
    const QColor body(0x6f, 0x9c, 0xc8);
    const QColor top(0xb8, 0xd4, 0xee);
    const qreal left = 5, right = 27, rim = 5; // rim: half the height of an ellipse
    QLinearGradient side(left, 0, right, 0);
    side.setColorAt(0.0, body.darker(115));
    side.setColorAt(0.45, body.lighter(120));
    side.setColorAt(1.0, body.darker(130));
    // The body: the side walls and the bottom curve.
    QPainterPath wall;
    wall.moveTo(left, 7);
    wall.lineTo(left, 25);
    // This is the lower half of an ellipse centred at y 25: from the left wall, round the bottom,
    // to the right wall, where the path climbs back to y 7.
    wall.arcTo(QRectF(left, 25 - rim, right - left, 2 * rim), 180, 180);
    wall.lineTo(right, 7);
    wall.closeSubpath();
    p.setPen(QPen(edge, 1));
    p.setBrush(side);
    p.drawPath(wall);
    // Two bands round the body: the records inside.
    p.setBrush(Qt::NoBrush);
    // drawArc takes its angles in sixteenths of a degree, unlike arcTo above, hence 180 * 16. Each
    // band is the lower half of an ellipse centred at y 13 or y 19.
    for (qreal y : {13.0, 19.0})
        p.drawArc(QRectF(left, y - rim, right - left, 2 * rim), 180 * 16, 180 * 16);
    // The lid.
    p.setBrush(top);
    // The lid is drawn last, so the whole ellipse centred at y 7 covers the top ends of the walls
    // and of the path.
    p.drawEllipse(QRectF(left, 7 - rim, right - left, 2 * rim));
    return pm;
}

QPixmap aboutPicture(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A band in the panel's colours down the left side, with the cards on it.
    const qreal band = size.width() * 0.36;
    QLinearGradient g(0, 0, band, size.height());
    g.setColorAt(0.0, PanelGreen);
    g.setColorAt(1.0, PanelBrown);
    p.fillRect(QRectF(0, 0, band, size.height()), g);
    drawCards(p, QRectF(band / 2 - 48, size.height() / 2 - 50, 96, 120), 8);

    // The text starts 24 to the right of the band.
    const qreal left = band + 24;
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(PanelBrown);
    p.drawText(QPointF(left, 78), QStringLiteral("Tavelin"));

    QFont body(QStringLiteral("Liberation Sans"));
    body.setPixelSize(13);
    p.setFont(body);
    p.setPen(QColor(0x33, 0x33, 0x33));
    const QStringList lines = {QStringLiteral("The index of the office's documents:"),
                               QStringLiteral("files on disk and papers in their files,"),
                               QStringLiteral("classified, searched and found again."),
                               QString(), QStringLiteral("Version 1.0")};
    // Baselines lie 20 apart, starting at 118; the empty string leaves a blank line before the
    // last one.
    qreal y = 118;
    for (const QString &line : lines) {
        p.drawText(QPointF(left, y), line);
        y += 20;
    }
    p.setPen(QPen(QColor(0xcc, 0xcc, 0xcc), 1));
    p.setBrush(Qt::NoBrush);
    // The rectangle is converted to QRectF and inset by half a pixel, which puts the 1-pixel pen
    // on pixel centres, so the whole frame lies inside the picture.
    p.drawRect(QRectF(pm.rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    return pm;
}

const QCursor &handCursor()
{
    // The cursor is built once and drawn without antialiasing, so it stays plain black and white
    // with no grey edges.
    static const QCursor cursor = [] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, false);
        auto rounded = [](const QRectF &r, qreal radius) {
            QPainterPath path;
            path.addRoundedRect(r, radius, radius);
            return path;
        };
        // The raised index finger (its tip at the hot spot), three bent
        // fingers, the thumb and the palm.
        QPainterPath hand = rounded(QRectF(5, 1, 5, 17), 2.5);
        // Each united call merges one more rounded rectangle into a single outline; simplified()
        // below removes the inner edges, so only the hand's outline is stroked.
        hand = hand.united(rounded(QRectF(9, 10, 5, 10), 2.5));
        hand = hand.united(rounded(QRectF(13, 11, 5, 9), 2.5));
        hand = hand.united(rounded(QRectF(17, 12, 5, 9), 2.5));
        hand = hand.united(rounded(QRectF(1, 14, 5, 9), 2.5));
        hand = hand.united(rounded(QRectF(4, 16, 18, 13), 4));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPath(hand.simplified());
        // Short lines mark the boundaries between the bent fingers at x 9.5, 13.5 and 17.5. They
        // are drawn after the fill so they show over the palm.
        p.drawLine(QPointF(9.5, 16), QPointF(9.5, 20));
        p.drawLine(QPointF(13.5, 16), QPointF(13.5, 20));
        p.drawLine(QPointF(17.5, 16), QPointF(17.5, 20));
        // The painter has to finish with the pixmap before QCursor takes it.
        p.end();
        // The hot spot x of 7 lies near the middle of the index finger, which spans x 5 to 10 and
        // starts at y 1.
        return QCursor(pm, 7, 1);
    }();
    return cursor;
}

QIcon windowIcon()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The same diagonal green-to-brown as the login face, scaled to 24 x 24.
    QLinearGradient g(0, 0, 24, 24);
    g.setColorAt(0.0, PanelGreen);
    g.setColorAt(1.0, PanelBrown);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, 24, 24), 4, 4);
    // Two index cards.
    p.setPen(QPen(QColor(0x3a, 0x2a, 0x18), 1));
    p.setBrush(QColor(0xe9, 0xdc, 0xc0));
    // The back card is drawn first, and the front card, 3 left and 3 lower, covers it. The .5
    // coordinates keep the 1-pixel pen on pixel centres.
    p.drawRect(QRectF(7.5, 4.5, 12, 14));
    p.setBrush(QColor(0xfb, 0xf4, 0xe4));
    p.drawRect(QRectF(4.5, 7.5, 12, 13));
    p.setPen(QPen(QColor(0x9a, 0x7a, 0x52), 1));
    // Three ruled lines, at y 11.5, 14.5 and 17.5, on the front card.
    for (int y = 11; y <= 17; y += 3)
        p.drawLine(QPointF(6.5, y + 0.5), QPointF(14.5, y + 0.5));
    p.end();
    return QIcon(pm);
}

QPixmap scannerPicture()
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor outline(0x3c, 0x3f, 0x44);

    // The body: a low slab, its top in perspective above its front.
    QPainterPath top;
    // The top face is a trapezoid that is narrower at the back (y 20) than at the front (y 30),
    // which gives the perspective.
    top.moveTo(9, 20);
    top.lineTo(43, 20);
    top.lineTo(46, 30);
    top.lineTo(2, 30);
    top.closeSubpath();
    QLinearGradient topShade(0, 20, 0, 30);
    topShade.setColorAt(0.0, QColor(0xd9, 0xdc, 0xe0));
    topShade.setColorAt(1.0, QColor(0xb8, 0xbd, 0xc4));
    p.setPen(QPen(outline, 1));
    p.setBrush(topShade);
    p.drawPath(top);
    QLinearGradient front(0, 30, 0, 40);
    front.setColorAt(0.0, QColor(0x9a, 0xa0, 0xa8));
    front.setColorAt(1.0, QColor(0x6c, 0x72, 0x7a));
    p.setBrush(front);
    p.drawRoundedRect(QRectF(2, 30, 44, 10), 1.5, 1.5);

    // The glass, with the light bar of the scan head under it.
    QPainterPath glass;
    glass.moveTo(12, 22);
    glass.lineTo(40, 22);
    glass.lineTo(42, 28);
    glass.lineTo(6, 28);
    glass.closeSubpath();
    p.setPen(QPen(QColor(0x2a, 0x3c, 0x4f), 0.8));
    p.setBrush(QColor(0x3f, 0x6d, 0x8e));
    p.drawPath(glass);
    // The light bar leans the same way as the glass's left side, so it reads as lying flat under
    // the glass.
    p.setPen(QPen(QColor(0x9b, 0xff, 0xd0), 1.6));
    p.drawLine(QPointF(21, 22.6), QPointF(19.5, 27.4));

    // The lid, opened up behind the body.
    QPainterPath lid;
    // The lid shares its hinge edge, (9,20) to (43,20), with the body's top and is drawn after the
    // body, so it rises from that line.
    lid.moveTo(9, 20);
    lid.lineTo(43, 20);
    lid.lineTo(40, 7);
    lid.lineTo(12, 7);
    lid.closeSubpath();
    QLinearGradient lidShade(0, 7, 0, 20);
    lidShade.setColorAt(0.0, QColor(0x8a, 0x90, 0x98));
    lidShade.setColorAt(1.0, QColor(0x5a, 0x60, 0x68));
    p.setPen(QPen(outline, 1));
    p.setBrush(lidShade);
    p.drawPath(lid);
    // A sheet of paper lying on the glass under the lid.
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 0.6));
    p.setBrush(Qt::white);
    // The sheet lies within the glass (y 22 to 28), half a unit inside it at the top and bottom.
    QPainterPath sheet;
    sheet.moveTo(26, 22.5);
    sheet.lineTo(37, 22.5);
    sheet.lineTo(38.5, 27.5);
    sheet.lineTo(25, 27.5);
    sheet.closeSubpath();
    p.drawPath(sheet);

    // The front panel: a slot and a green power light.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3a, 0x3e, 0x44));
    p.drawRoundedRect(QRectF(8, 34, 20, 2), 1, 1);
    p.setBrush(QColor(0x4c, 0xe0, 0x5a));
    p.drawEllipse(QPointF(40, 35), 1.8, 1.8);
    // A shadow under the feet.
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(QRectF(4, 40, 40, 4));
    p.end();
    return pm;
}

} // namespace Pictures

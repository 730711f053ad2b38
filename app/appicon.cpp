/*
 * Paints the program's icon with QPainter at six pixel sizes and gathers them in one shared QIcon.
 * Each drawing is laid out in fractions of its size, so the proportions stay the same from 16 to
 * 128 pixels.
 */
#include "app/appicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1d, 0x3b, 0x6e));
    painter.drawRoundedRect(QRectF(0.04 * s, 0.14 * s, 0.92 * s, 0.72 * s), 0.1 * s, 0.1 * s);
    // Sprocket holes along both film edges.
    painter.setBrush(QColor(0xe8, 0xee, 0xf6));
    for (int i = 0; i < 5; ++i) {
        // Five holes 0.08 wide start at 0.12, 0.29, 0.46, 0.63 and 0.80, so the last ends at 0.88
        // and both side margins are 0.12.
        const qreal x = (0.12 + 0.17 * i) * s;
        painter.drawRect(QRectF(x, 0.18 * s, 0.08 * s, 0.07 * s));
        painter.drawRect(QRectF(x, 0.75 * s, 0.08 * s, 0.07 * s));
    }
    QPainterPath play;
    play.moveTo(0.40 * s, 0.33 * s);
    play.lineTo(0.66 * s, 0.50 * s);
    play.lineTo(0.40 * s, 0.67 * s);
    play.closeSubpath();
    painter.setBrush(QColor(0xff, 0x8a, 0x00));
    painter.drawPath(play);
    return pixmap;
}

} // namespace

QIcon AppIcon()
{
    // Drawn on the first call and shared afterwards. QPixmap needs the application object, so that
    // call must come after QApplication is made.
    static const QIcon icon = [] {
        QIcon drawn;
        for (int size : {16, 24, 32, 48, 64, 128})
            drawn.addPixmap(DrawIcon(size));
        return drawn;
    }();
    return icon;
}

/*
 * Paints small icons in memory, each through a function handed to Draw(), which supplies a
 * transparent canvas and wraps the result. Both folder icons start from DrawFolderBack() and
 * differ only in the front laid over it. Coordinates are pixels on the 16 x 16 canvas, and later
 * shapes cover earlier ones.
 */
#include "platform/widgets/folderglyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

constexpr int Size = 16;

QIcon Draw(const std::function<void(QPainter&)>& paint)
{
    QPixmap pixmap(Size, Size);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

void DrawFolderBack(QPainter& painter)
{
    QPainterPath back;
    // With a pen 1 wide, an edge at 3.5 covers 3 to 4, one whole pixel row, so antialiasing does
    // not blur it.
    back.moveTo(1.5, 3.5);
    back.lineTo(6.0, 3.5);
    back.lineTo(7.5, 5.0);
    back.lineTo(14.5, 5.0);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    painter.setPen(QPen(QColor(0x9a, 0x72, 0x1c), 1.0));
    painter.setBrush(QColor(0xe8, 0xb9, 0x4a));
    painter.drawPath(back);
}

} // namespace

QIcon ClosedFolderGlyph()
{
    return Draw([](QPainter& painter) {
        DrawFolderBack(painter);
        // Only the brush changes; the pen set by DrawFolderBack() still outlines the front.
        painter.setBrush(QColor(0xf6, 0xd3, 0x6e));
        painter.drawRect(QRectF(1.5, 6.5, 13.0, 7.0));
    });
}

QIcon OpenFolderGlyph()
{
    return Draw([](QPainter& painter) {
        DrawFolderBack(painter);
        // The front flap tipped forward.
        QPainterPath flap;
        // The flap's top right corner at 15.5 reaches past the back's edge at 14.5, while both end
        // at 13.5 below.
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13.0, 13.5);
        flap.lineTo(1.5, 13.5);
        flap.closeSubpath();
        painter.setBrush(QColor(0xfb, 0xe3, 0x9a));
        painter.drawPath(flap);
    });
}

QIcon FlvFileGlyph()
{
    return Draw([](QPainter& painter) {
        // A sheet with a folded corner and a play mark on it.
        QPainterPath sheet;
        sheet.moveTo(3.5, 1.5);
        sheet.lineTo(10.0, 1.5);
        sheet.lineTo(13.5, 5.0);
        sheet.lineTo(13.5, 14.5);
        sheet.lineTo(3.5, 14.5);
        sheet.closeSubpath();
        painter.setPen(QPen(QColor(0x55, 0x5f, 0x6d), 1.0));
        painter.setBrush(Qt::white);
        painter.drawPath(sheet);
        // Adds the two inner edges of the fold; its slanted edge is already part of the sheet's
        // outline.
        painter.drawPolyline(QPolygonF({QPointF(10.0, 1.5), QPointF(10.0, 5.0), QPointF(13.5, 5.0)}));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xc8, 0x32, 0x28));
        painter.drawPolygon(QPolygonF({QPointF(6.5, 7.0), QPointF(11.0, 9.75), QPointF(6.5, 12.5)}));
    });
}

QIcon DriveGlyph()
{
    return Draw([](QPainter& painter) {
        painter.setPen(QPen(QColor(0x4a, 0x50, 0x58), 1.0));
        painter.setBrush(QColor(0xc9, 0xce, 0xd6));
        painter.drawRoundedRect(QRectF(1.5, 5.5, 13.0, 6.0), 1.5, 1.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2e, 0xa0, 0x44));
        // The body spans 5.5 to 11.5, so a dot from 7.5 to 9.5 sits at mid-height.
        painter.drawEllipse(QRectF(11.0, 7.5, 2.0, 2.0));
    });
}

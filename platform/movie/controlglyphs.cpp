/*
 * Paints the player's control glyphs as vector shapes and collects them in an icon.
 * ControlGlyphIcon() asks Render() for one pixmap per scale and colour; Render() prepares a scaled
 * painter, so Draw() works in grid units whatever the pixel size.
 */
#include "platform/movie/controlglyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Drawn on a 14 x 14 grid.
constexpr int Size = 14;

// Fills with the caller's brush and expects no pen. The shape ends at x = 8, leaving the right
// side of the grid to the waves or the cross.
void DrawSpeaker(QPainter& painter)
{
    QPainterPath speaker;
    speaker.moveTo(1, 5);
    speaker.lineTo(4, 5);
    speaker.lineTo(8, 1.5);
    speaker.lineTo(8, 12.5);
    speaker.lineTo(4, 9);
    speaker.lineTo(1, 9);
    speaker.closeSubpath();
    painter.drawPath(speaker);
}

void Draw(QPainter& painter, ControlGlyph glyph, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    switch (glyph) {
    case ControlGlyph::Play: {
        QPainterPath triangle;
        triangle.moveTo(3, 1.5);
        triangle.lineTo(12, 7);
        triangle.lineTo(3, 12.5);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        break;
    }
    case ControlGlyph::Pause:
        painter.drawRect(QRectF(3, 2, 3, 10));
        painter.drawRect(QRectF(8, 2, 3, 10));
        break;
    case ControlGlyph::Sound:
        DrawSpeaker(painter);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::RoundCap));
        // drawArc() takes sixteenths of a degree, counted anticlockwise from three o'clock.
        // Starting at -60 and spanning 120 ends at +60, which is the right-hand side of the
        // ellipse, bulging away from the speaker.
        painter.drawArc(QRectF(6, 4, 5, 6), -60 * 16, 120 * 16);
        painter.drawArc(QRectF(5, 1.5, 8, 11), -60 * 16, 120 * 16);
        break;
    case ControlGlyph::Muted:
        DrawSpeaker(painter);
        // Set only after the speaker is drawn; with this pen already on, the speaker would get an
        // outline and look fatter.
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(9.5, 5), QPointF(13, 9));
        painter.drawLine(QPointF(13, 5), QPointF(9.5, 9));
        break;
    }
}

QPixmap Render(ControlGlyph glyph, const QColor& colour, int scale)
{
    // 14 x 14 pixels at scale 1, 28 x 28 at scale 2. A new pixmap's contents are undefined, so it
    // is filled before painting.
    QPixmap pixmap(Size * scale, Size * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on one unit is one grid cell, pen widths included: the 1.5 stroke is 3 pixels wide
    // at scale 2.
    painter.scale(scale, scale);
    Draw(painter, glyph, colour);
    return pixmap;
}

} // namespace

QIcon ControlGlyphIcon(ControlGlyph glyph, const QColor& colour, const QColor& disabledColour)
{
    // A second, finer drawing for screens that scale the bar up. The style's
    // own greying is made for dark glyphs on light buttons, so the greyed
    // glyph is drawn too.
    QIcon icon;
    for (const int scale : {1, 2}) {
        icon.addPixmap(Render(glyph, colour, scale), QIcon::Normal);
        icon.addPixmap(Render(glyph, disabledColour, scale), QIcon::Disabled);
    }
    return icon;
}

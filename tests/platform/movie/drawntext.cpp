/*
 * Finds lines of light text in an image by brightness alone and compares them with the same text
 * drawn by QPainter. LitLines cuts an image into runs of lit rows, and the other two functions
 * rest on it: DrawnTextBounds measures its own drawing with it, ShowsTextLines the picture under
 * test. Sizes are compared for each line, the position only for the first.
 */
#include "drawntext.h"

#include <QDebug>
#include <QPainter>

#include <cstdlib>

namespace {

bool IsLit(QRgb pixel)
{
    // The threshold leaves out the faint fringe of smoothed glyphs. As qGray weighs the colours,
    // pure blue is not lit either: 255 * 5 / 32 = 39.
    return qGray(pixel) >= 64;
}

bool RowIsLit(const QImage& image, int y)
{
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
        if (IsLit(row[x]))
            return true;
    return false;
}

QRect LitBounds(const QImage& image, int top, int bottom)
{
    QRect bounds;
    for (int y = top; y <= bottom; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (IsLit(row[x]))
                bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

} // namespace

QList<QRect> LitLines(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QList<QRect> lines;
    int top = -1;
    // The loop runs one row past the last, which counts as dark, so that text touching the bottom
    // edge is closed and added too.
    for (int y = 0; y <= image.height(); ++y) {
        const bool lit = y < image.height() && RowIsLit(image, y);
        if (lit && top < 0)
            top = y;
        if (!lit && top >= 0) {
            lines.append(LitBounds(image, top, y - 1));
            top = -1;
        }
    }
    return lines;
}

QRect DrawnTextBounds(const QString& text, const QFont& font)
{
    QImage image(QFontMetrics(font).horizontalAdvance(text) + 40, QFontMetrics(font).height() + 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
    }
    const QList<QRect> lines = LitLines(image);
    // Text whose glyphs leave a dark row across the whole line, as a lone "i" may below its dot,
    // gives two runs and so an empty rectangle.
    return lines.size() == 1 ? lines.first().translated(-image.width() / 2, -image.height() / 2) : QRect();
}

bool ShowsTextLines(const QImage& picture, const QFont& font, const QStringList& lines, bool firstCentred,
                    QString* why)
{
    const QList<QRect> shown = LitLines(picture);
    // The counts must agree first, as the loop below uses one index for both lists.
    if (shown.size() != lines.size()) {
        *why = QStringLiteral("%1 lines of text shown, %2 expected (%3)")
                   .arg(shown.size())
                   .arg(lines.size())
                   .arg(QDebug::toString(shown));
        return false;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect alone = DrawnTextBounds(lines[i], font);
        // Placed at a fraction of a pixel, a line may blur one pixel wider.
        if (std::abs(shown[i].width() - alone.width()) > 1 || std::abs(shown[i].height() - alone.height()) > 1) {
            *why = QStringLiteral("line %1 spans %2, \"%3\" alone %4")
                       .arg(i + 1)
                       .arg(QDebug::toString(shown[i]), lines[i], QDebug::toString(alone));
            return false;
        }
    }
    // Drawn alone, centred on the picture's centre, the first line would be just there.
    const int centredTop = picture.height() / 2 + DrawnTextBounds(lines.first(), font).top();
    // With a picture 375 high and a top of -6 when drawn alone, 187 - 6 = 181 is expected, and 180
    // to 182 pass.
    if (firstCentred && std::abs(shown.first().top() - centredTop) > 1) {
        *why = QStringLiteral("the first line's top is at %1, not %2 where it is drawn alone")
                   .arg(shown.first().top())
                   .arg(centredTop);
        return false;
    }
    return true;
}

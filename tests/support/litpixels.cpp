/*
 * Tells lit pixels from black ones and measures where they lie and how many there are, by looking
 * at each pixel in turn.
 */
#include "support/litpixels.h"

bool IsBlack(QRgb pixel)
{
    // 23,23,23 is still black, 24,0,0 is not.
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

QRect LitBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!IsBlack(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

double LitShare(const QImage& image, QRect area)
{
    // A default QRect is null and stands for the whole image.
    if (area.isNull())
        area = image.rect();
    int lit = 0;
    // bottom() and right() are the last row and column inside the area, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            lit += !IsBlack(image.pixel(x, y));
    return double(lit) / (area.width() * area.height());
}

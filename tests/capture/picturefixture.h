#pragma once

#include <QImage>
#include <QRgb>

// A picture whose every pixel tells where it is: red and green are x and y
// (mod 256), blue holds their high bits; seed shifts the colours so two
// pictures of one size differ everywhere.
inline QRgb PixelAt(int x, int y, int seed = 0)
{
    return qRgb((x + seed) & 0xff, (y + 3 * seed) & 0xff, ((x >> 8) << 4 | (y >> 8)) ^ (seed & 0xff));
}

inline QImage PositionPicture(int width, int height, int seed = 0)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, PixelAt(x, y, seed));
    }
    return picture;
}

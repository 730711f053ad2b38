#pragma once

#include <QImage>
#include <QRect>

// A movie's picture as its pixels show it: black where nothing is shown.

bool IsBlack(QRgb pixel);
// The bounds of the pixels that are not black; empty when all are.
QRect LitBounds(const QImage& image);
// The share of area's pixels that are not black; the whole image by default.
double LitShare(const QImage& image, QRect area = QRect());

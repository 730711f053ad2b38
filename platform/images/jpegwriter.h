#pragma once

#include <QByteArray>

class QImage;

// The picture as a baseline JFIF file, byte for byte the stream libjpeg writes
// for RGB rows, top to bottom, with its default settings and quality's tables
// held to the baseline range. Empty when libjpeg reports an error.
QByteArray EncodeJpeg(const QImage& picture, int quality);

#pragma once

#include <QByteArray>

class QImage;

// The picture as a Windows bitmap file: a 14-byte file header, a 40-byte
// information header, then 24-bit pixels, uncompressed, rows bottom-up, each
// padded to 4 bytes. Empty for a null picture or one too large for the format.
QByteArray EncodeBmp(const QImage& picture);

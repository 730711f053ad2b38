/*
 * Builds a 24-bit BMP file in a single buffer allocated at its final size. The sizes are worked
 * out and checked first, then the headers go in through LittleEndianWriter, and then the rows of
 * an RGB888 copy follow in reverse order.
 */
#include "platform/images/bmpwriter.h"

#include <QImage>
#include <QtEndian>

#include <cstdint>
#include <limits>

namespace {

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;

// Puts each number right behind the last one, so the order of the calls is the layout of the
// headers. The caller provides the room.
class LittleEndianWriter {
public:
    explicit LittleEndianWriter(char* at) : m_at(at) {}
    void u16(std::uint16_t value) { put(value); }
    void u32(std::uint32_t value) { put(value); }

private:
    template <typename T>
    void put(T value)
    {
        qToLittleEndian(value, m_at);
        m_at += sizeof(T);
    }
    char* m_at;
};

} // namespace

QByteArray EncodeBmp(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const qint64 width = rgb.width();
    const qint64 height = rgb.height();
    // Rounds a row up to a multiple of 4 bytes: 5 pixels need 15 and get 16, while 4 pixels need
    // 12 and keep 12.
    const qint64 stride = (width * 3 + 3) / 4 * 4;
    const qint64 dataSize = stride * height;
    const qint64 fileSize = FileHeaderSize + InfoHeaderSize + dataSize;
    // The header has 32 bits for the file size. The sum is made in 64 bits, so it cannot wrap
    // before this test.
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
        return {};

    // The zeros also serve as row padding, which the pixel loop does not write.
    QByteArray bytes(qsizetype(fileSize), '\0');
    LittleEndianWriter header(bytes.data());
    header.u16(0x4D42); // "BM"
    header.u32(std::uint32_t(fileSize));
    header.u32(0); // reserved
    header.u32(FileHeaderSize + InfoHeaderSize);
    header.u32(InfoHeaderSize);
    header.u32(std::uint32_t(width));
    header.u32(std::uint32_t(height)); // positive: bottom-up rows
    header.u16(1);                     // planes
    header.u16(24);
    header.u32(0); // no compression
    header.u32(std::uint32_t(dataSize));
    header.u32(0); // no resolution given
    header.u32(0);
    header.u32(0); // no colour table
    header.u32(0);

    char* rows = bytes.data() + FileHeaderSize + InfoHeaderSize;
    for (qint64 y = 0; y < height; ++y) {
        const uchar* source = rgb.constScanLine(int(height - 1 - y));
        char* target = rows + y * stride;
        for (qint64 x = 0; x < width; ++x) {
            // The file wants blue, green, red, while RGB888 has red first, so the outer two swap
            // places.
            target[3 * x] = char(source[3 * x + 2]);
            target[3 * x + 1] = char(source[3 * x + 1]);
            target[3 * x + 2] = char(source[3 * x]);
        }
    }
    return bytes;
}

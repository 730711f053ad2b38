/*
 * Encodes small pictures and one of screenshot size with EncodeBmp() and checks the result byte by
 * byte. The header fields are read back through U32() and U16() at their fixed offsets, and Qt's
 * own BMP reader then has to decode the same picture. A hand-written 2 by 2 picture fixes the
 * order of rows and colours.
 */
#include "picturefixture.h"
#include "platform/images/bmpwriter.h"

#include <QImage>
#include <QtEndian>
#include <QtTest>

namespace {

// Reads at a byte offset, independent of the host's byte order. The bytes must reach to at + 4;
// headerAndSize() compares the size first, and a mismatch ends it there.
quint32 U32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 U16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

// The bitmap file of a screenshot: 24 bits, uncompressed, bottom-up.
class TestBmpWriter : public QObject {
    Q_OBJECT

private slots:
    void headerAndSize_data();
    void headerAndSize();
    void rowsBottomUpInBlueGreenRedOrder();
    void nullPictureGivesNothing();
};

void TestBmpWriter::headerAndSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<int>("fileSize");
    // 498 * 3 = 1494 bytes, padded to 1496; 1496 * 373 rows + 54 header bytes = 558062.
    QTest::newRow("screenshot") << QSize(498, 373) << 1496 << 558062;
    QTest::newRow("rows of 3 bytes padded to 4") << QSize(1, 2) << 4 << 62;
    QTest::newRow("rows of 6 bytes padded to 8") << QSize(2, 3) << 8 << 78;
    QTest::newRow("rows of 9 bytes padded to 12") << QSize(3, 1) << 12 << 66;
    QTest::newRow("rows of 12 bytes, no padding") << QSize(4, 2) << 12 << 78;
}

void TestBmpWriter::headerAndSize()
{
    QFETCH(QSize, size);
    QFETCH(int, rowBytes);
    QFETCH(int, fileSize);
    const QImage picture = PositionPicture(size.width(), size.height());
    const QByteArray bmp = EncodeBmp(picture);
    QCOMPARE(bmp.size(), fileSize);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(U32(bmp, 2), quint32(fileSize));
    QCOMPARE(U32(bmp, 6), 0u);
    // The pixels start after 14 bytes of file header and 40 of info header.
    QCOMPARE(U32(bmp, 10), 54u);
    QCOMPARE(U32(bmp, 14), 40u);
    QCOMPARE(qint32(U32(bmp, 18)), size.width());
    // A positive height marks the rows as stored bottom-up.
    QCOMPARE(qint32(U32(bmp, 22)), size.height());
    QCOMPARE(U16(bmp, 26), quint16(1));
    QCOMPARE(U16(bmp, 28), quint16(24));
    QCOMPARE(U32(bmp, 30), 0u);
    QCOMPARE(U32(bmp, 34), quint32(rowBytes * size.height()));
    QCOMPARE(U32(bmp, 46), 0u);

    for (int row = 0; row < size.height(); ++row) {
        // For a width of 1 this is the single byte at 54 + 3; for a width of 4 it is empty and the
        // comparison holds trivially.
        const QByteArray padding = bmp.mid(54 + row * rowBytes + size.width() * 3, rowBytes - size.width() * 3);
        QCOMPARE(padding, QByteArray(padding.size(), '\0'));
    }
    const QImage decoded = QImage::fromData(bmp, "BMP");
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), picture);
}

void TestBmpWriter::rowsBottomUpInBlueGreenRedOrder()
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(1, 2, 3));
    picture.setPixel(1, 0, qRgb(4, 5, 6));
    picture.setPixel(0, 1, qRgb(7, 8, 9));
    picture.setPixel(1, 1, qRgb(10, 11, 12));
    // The lower row comes first, each pixel as blue, green, red: (7, 8, 9) becomes 090807. Two
    // zero bytes pad 6 to 8.
    QCOMPARE(EncodeBmp(picture).mid(54).toHex(), QByteArray("090807" "0c0b0a" "0000" "030201" "060504" "0000"));
}

void TestBmpWriter::nullPictureGivesNothing()
{
    QVERIFY(EncodeBmp(QImage()).isEmpty());
}

QTEST_GUILESS_MAIN(TestBmpWriter)
#include "tst_bmpwriter.moc"

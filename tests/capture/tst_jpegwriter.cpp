/*
 * Checks the stream EncodeJpeg makes at quality 100 from three sides: byte for byte against the
 * output of the cjpeg program, segment by segment against the expected JFIF and baseline headers,
 * and pixel by pixel after decoding with Qt. HeaderSegments cuts the stream into marker segments
 * and SegmentBody picks one of them, while Frame draws the picture that most tests start from. The
 * comparison with cjpeg needs that program to be installed where QProcess can find it.
 */
#include "picturefixture.h"
#include "platform/images/jpegwriter.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

struct Segment {
    quint8 marker;
    QByteArray body;
};

// The marker segments up to the start of the scan.
QList<Segment> HeaderSegments(const QByteArray& jpeg)
{
    QList<Segment> segments;
    // The start-of-image marker takes the first two bytes and has no length field, so the walk
    // begins behind it.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        const quint8 marker = quint8(jpeg[at + 1]);
        const int length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
        // The length counts its own two bytes but not the marker's. A table segment of length 67
        // has a body of 65 bytes, and the next marker stands 69 bytes after this one.
        segments.append({marker, jpeg.mid(at + 4, length - 2)});
        // Entropy-coded data without a length follows the scan header, so the walk cannot go on by
        // lengths from here. The scan segment itself is still in the list.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return segments;
}

// Gives the first match only, and an empty body when there is none. Quantization tables may be
// spread over several segments, which is why the test below gathers those itself.
QByteArray SegmentBody(const QList<Segment>& segments, quint8 marker)
{
    for (const Segment& segment : segments) {
        if (segment.marker == marker)
            return segment.body;
    }
    return {};
}

// Mean absolute difference per colour channel, from 0 to 255. b is read at a's coordinates, so
// both must have the same size, and neither may be empty because the sum is divided by the area.
double MeanChannelError(const QImage& a, const QImage& b)
{
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return double(sum) / (3.0 * a.width() * a.height());
}

// Mostly smooth with some detail, like a frame of video.
QImage Frame(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // Red rises from left to right and green from top to bottom, while blue jumps between 40 and
    // 200 in squares of 16 pixels. std::max keeps a side of one pixel from dividing by zero, as in
    // the "one pixel" row.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), (x / 16 + y / 16) % 2 ? 200 : 40));
    }
    return picture;
}

} // namespace

// The JPEG file of a screenshot: libjpeg's own stream at quality 100.
class TestJpegWriter : public QObject {
    Q_OBJECT

private slots:
    void sameStreamAsLibjpegsOwnTool_data();
    void sameStreamAsLibjpegsOwnTool();
    void baselineJfifWithUnitTables();
    void rowsGoTopToBottom();
    void nullPictureGivesNothing();
};

void TestJpegWriter::sameStreamAsLibjpegsOwnTool_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("screenshot") << QSize(498, 373);
    QTest::newRow("one pixel") << QSize(1, 1);
    // With chroma halved both ways a coding unit covers 16 x 16 pixels, so 17 x 9 needs a second
    // unit that is nearly all padding. The padding has to match cjpeg's as well.
    QTest::newRow("odd sizes, partial blocks") << QSize(17, 9);
    QTest::newRow("one row") << QSize(300, 1);
}

void TestJpegWriter::sameStreamAsLibjpegsOwnTool()
{
    // cjpeg applies the same defaults to RGB input; quality 100 leaves no room
    // for the two tools' baseline switches to differ.
    QFETCH(QSize, size);
    const QImage picture = Frame(size.width(), size.height());
    QTemporaryDir dir;
    const QString ppm = dir.filePath("in.ppm");
    QVERIFY(picture.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM"));
    QProcess cjpeg;
    cjpeg.start("cjpeg", {"-quality", "100", ppm});
    QVERIFY2(cjpeg.waitForFinished(20000) && cjpeg.exitCode() == 0, "cjpeg (libjpeg-turbo-progs) did not run");
    const QByteArray expected = cjpeg.readAllStandardOutput();
    // Keeps an empty or broken reference from passing as something to compare with.
    QVERIFY(expected.size() > 100);
    QCOMPARE(EncodeJpeg(picture, 100), expected);
}

void TestJpegWriter::baselineJfifWithUnitTables()
{
    const QImage picture = Frame(498, 373);
    const QByteArray jpeg = EncodeJpeg(picture, 100);
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QVERIFY(jpeg.endsWith("\xFF\xD9"));
    const QList<Segment> segments = HeaderSegments(jpeg);
    QCOMPARE(segments.constFirst().marker, quint8(0xE0));

    const QByteArray jfif = segments.constFirst().body;
    // The length is given because the identifier contains a zero byte, at which a plain string
    // literal would end.
    QVERIFY(jfif.startsWith(QByteArray("JFIF\0\x01\x01", 7)));

    // Baseline, 8 bits, 498 x 373, Y sampled 2x2 and both chroma 1x1.
    const QByteArray frame = SegmentBody(segments, 0xC0);
    // Height comes before width: 0x0175 is 373 and 0x01f2 is 498. Each component then has three
    // bytes, its number, its sampling factors and its table, so "012200" is component 1, sampled
    // 2x2, with table 0.
    QCOMPARE(frame.toHex(), QByteArray("08" "0175" "01f2" "03" "012200" "021101" "031101"));
    for (const Segment& segment : segments)
        QVERIFY2(segment.marker != 0xC2 && segment.marker != 0xC1, "not baseline");

    // Two 8-bit tables, every step 1.
    QByteArray tables;
    // The tables may share one segment or have one each; joining the bodies accepts both. Each
    // table is one byte of precision and number followed by 64 steps, hence 65.
    for (const Segment& segment : segments) {
        if (segment.marker == 0xDB)
            tables += segment.body;
    }
    QCOMPARE(tables.size(), 2 * 65);
    for (int table = 0; table < 2; ++table) {
        // The upper four bits are 0 for 8-bit steps, which leaves the byte equal to the table
        // number.
        QCOMPARE(quint8(tables[table * 65]), quint8(table));
        QCOMPARE(tables.mid(table * 65 + 1, 64), QByteArray(64, '\x01'));
    }

    // Qt's reader decodes coarser than libjpeg can; a smooth picture keeps
    // that out of the comparison.
    QImage smooth = picture;
    for (int y = 0; y < smooth.height(); ++y) {
        for (int x = 0; x < smooth.width(); ++x)
            smooth.setPixel(x, y, qRgb(x / 2, y / 2, 128));
    }
    const QImage decoded = QImage::fromData(EncodeJpeg(smooth, 100), "JPEG");
    QCOMPARE(decoded.size(), picture.size());
    const double error = MeanChannelError(decoded, smooth);
    QVERIFY2(error < 2, qPrintable(QString::number(error)));
}

void TestJpegWriter::rowsGoTopToBottom()
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // Sixteen red rows fill exactly one row of coding units, so subsampled chroma does not mix red
    // with blue. The points checked, rows 4 and 60, lie well inside each colour, and a picture
    // written bottom up would swap them.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    }
    const QImage decoded = QImage::fromData(EncodeJpeg(picture, 100), "JPEG");
    QVERIFY(qRed(decoded.pixel(32, 4)) > 240 && qBlue(decoded.pixel(32, 4)) < 15);
    QVERIFY(qBlue(decoded.pixel(32, 60)) > 240 && qRed(decoded.pixel(32, 60)) < 15);
}

void TestJpegWriter::nullPictureGivesNothing()
{
    QVERIFY(EncodeJpeg(QImage(), 100).isEmpty());
}

QTEST_GUILESS_MAIN(TestJpegWriter)
#include "tst_jpegwriter.moc"

/*
 * Checks ReadFlvHeader and ScanFlvTags on bytes put together tag by tag. The header tests lay
 * configuration tags before a first picture and compare what is returned with the pieces used, or
 * damage a valid start and expect nothing back. The scan tests cut a stretch out of a movie and
 * compare the tags found with the movie's own keyframes. Offsets count from the start of the file,
 * so a scan is told where its bytes were taken from.
 */
#include "flvbytes.h"
#include "platform/flv/flvtagscan.h"

#include <QtTest>

#include <set>

using namespace FlvBytes;

// Reading an FLV's header from its first bytes, and finding its tags in bytes
// read from anywhere in it.
class TestFlvTagScan : public QObject {
    Q_OBJECT

private slots:
    void header_data();
    void header();
    void notAHeader_data();
    void notAHeader();
    void configurationAfterFirstPicture();
    void scanFindsEveryWholeTag_data();
    void scanFindsEveryWholeTag();
    void scanStopsWhereTheChainBreaks();
    void scanOfBytesWithoutTags();
};

void TestFlvTagScan::header_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<qint64>("firstTimeMs");
    QTest::addColumn<bool>("index");

    const QByteArray configured = Metadata(false) + AvcConfiguration() + AacConfiguration();
    QTest::newRow("metadata and configuration") << configured << qint64(0) << false;
    QTest::newRow("metadata as an object") << Metadata(false, true) << qint64(0) << false;
    QTest::newRow("no metadata") << AvcConfiguration() << qint64(0) << false;
    QTest::newRow("keyframe index") << Metadata(true) + AvcConfiguration() << qint64(0) << true;
    QTest::newRow("keyframe index in an object") << Metadata(true, true) << qint64(0) << true;
    // The time needs more than the 24 bits of a tag's main time field: the low part is 0x234567
    // and the extra byte 0x01. Without that byte the result would be 2311527 instead of 19088743.
    QTest::newRow("times starting late") << configured << qint64(0x1234567) << false;
}

void TestFlvTagScan::header()
{
    QFETCH(QByteArray, before);
    QFETCH(qint64, firstTimeMs);
    QFETCH(bool, index);

    const QByteArray start = FileHeader() + before;
    // The picture is the first tag that is not configuration, so the header ends just before it.
    // The sound comes 5 ms later, which shows up if the time is taken from the wrong tag.
    const QByteArray bytes = start + Tag(9, firstTimeMs, "\x17\x01pic") + Tag(8, firstTimeMs + 5, "\xaf\x01snd");
    const std::optional<FlvHeader> header = ReadFlvHeader(bytes);
    QVERIFY(header);
    QCOMPARE(header->bytes, start);
    QCOMPARE(header->mediaOffset, qint64(start.size()));
    QCOMPARE(header->firstTimeMs, firstTimeMs);
    QCOMPARE(header->hasKeyframeIndex, index);
}

void TestFlvTagScan::notAHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray whole = FileHeader() + Metadata(false) + AvcConfiguration() + Tag(9, 0, "\x17\x01pic");
    QTest::newRow("empty") << QByteArray();
    // The literal is split because the f of ftyp would otherwise be read as a further hex digit of
    // \x20. The length is given because the bytes contain zeros.
    QTest::newRow("MP4") << QByteArray("\x00\x00\x00\x20" "ftypisom\x00\x00\x02\x00", 16);
    // The file header with its first size field takes 13 bytes, so 27 bytes of the metadata tag
    // are left.
    QTest::newRow("cut in the metadata") << whole.first(40);
    // The picture's tag is 20 bytes long, 11 of header, 5 of data and 4 of size field, so exactly
    // this tag is missing.
    QTest::newRow("cut before the first picture") << whole.first(whole.size() - 20);
    // The last four of these nine bytes give the header's size, here 5 where the header itself
    // takes 9.
    QTest::newRow("header size too small") << QByteArray("FLV\x01\x05\x00\x00\x00\x05", 9) + whole.mid(9);
    QTest::newRow("header size past the bytes") << QByteArray("FLV\x01\x05\x7f\x00\x00\x09", 9) + whole.mid(9);
    QByteArray wrongSize = whole;
    // The last byte of the size field that follows the metadata tag, after the 13 bytes at the
    // file's start.
    wrongSize[13 + Metadata(false).size() - 1] = 0x7f;
    QTest::newRow("metadata's size field wrong") << wrongSize;
}

void TestFlvTagScan::notAHeader()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!ReadFlvHeader(bytes));
}

void TestFlvTagScan::configurationAfterFirstPicture()
{
    // Some writers put the sound's configuration after the first picture; a
    // reader started from a later keyframe still needs it.
    const QByteArray start = FileHeader() + Metadata(false) + AvcConfiguration();
    // The sound's configuration comes after the picture and once more after the sound, together
    // with a second metadata tag.
    const QByteArray bytes = start + Tag(9, 0, "\x17\x01pic") + AacConfiguration() + Tag(8, 5, "\xaf\x01snd")
                             + Metadata(false) + AacConfiguration();
    const std::optional<FlvHeader> header = ReadFlvHeader(bytes);
    QVERIFY(header);
    QCOMPARE(header->mediaOffset, qint64(start.size()));
    // The bytes are no longer a plain copy of the file's start: the late configuration is appended
    // once, while mediaOffset still points at the first picture.
    QCOMPARE(header->bytes, start + AacConfiguration());
}

void TestFlvTagScan::scanFindsEveryWholeTag_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("length");

    QTest::newRow("from the first picture") << qint64(-1) << qint64(60000);
    QTest::newRow("from inside a tag") << qint64(23456) << qint64(40000);
    QTest::newRow("before a look-alike tag") << qint64(-2) << qint64(80000);
    // The length is far more than the movie holds; mid cuts it to what is there.
    QTest::newRow("to the end of the file") << qint64(100000) << qint64(1 << 30);
}

void TestFlvTagScan::scanFindsEveryWholeTag()
{
    QFETCH(qint64, from);
    QFETCH(qint64, length);

    const Movie movie = MakeMovie(4000, 1000);
    // Rows with negative starts name places found in the movie.
    if (from == -1)
        from = movie.mediaOffset;
    // Past the 11-byte tag header and one byte of data, so the scan starts inside the second
    // keyframe's picture and must not take what lies there for a tag.
    if (from == -2)
        from = movie.keyframes[1].offset + 12;
    const QByteArray bytes = movie.bytes.mid(from, length);
    const std::vector<FlvTag> tags = ScanFlvTags(bytes, from);
    QVERIFY(!tags.empty());

    // Every tag is a real one, following the one before, up to the last whole
    // tag read; keyframes are those the movie has.
    std::set<qint64> real;
    // Scanned from a place known to start a tag, so the chain needs no searching for.
    for (const FlvTag& tag : ScanFlvTags(QByteArrayView(movie.bytes).sliced(movie.mediaOffset), movie.mediaOffset))
        real.insert(tag.offset);
    std::vector<qint64> keyframes;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        QVERIFY(real.contains(tags[i].offset));
        // A tag's end takes in the size field after it, so it is also the offset of the next tag.
        if (i > 0)
            QCOMPARE(tags[i].offset, tags[i - 1].end());
        if (tags[i].keyframe)
            keyframes.push_back(tags[i].offset);
    }
    QVERIFY(tags.front().offset >= from);
    QVERIFY(tags.front().offset - from < 2300); // no more than one picture passed over
    QVERIFY(tags.back().end() <= from + bytes.size());
    // What is left over at the end is less than one tag, cut off by the end of the bytes.
    QVERIFY(from + bytes.size() - tags.back().end() < 2300);
    std::vector<qint64> expected;
    for (const Keyframe& keyframe : movie.keyframes) {
        // Only keyframes within the stretch that the scan covered can be asked of it.
        if (keyframe.offset >= tags.front().offset && keyframe.offset < tags.back().end())
            expected.push_back(keyframe.offset);
    }
    // Otherwise two empty lists would compare equal and prove nothing.
    QVERIFY(!expected.empty());
    QCOMPARE(keyframes, expected);
    const auto first = std::find_if(tags.begin(), tags.end(), [](const FlvTag& tag) { return tag.keyframe; });
    // Equal only if the movie has a keyframe at exactly this time.
    QCOMPARE(first->timeMs, movie.keyframeFor(first->timeMs).timeMs);
}

void TestFlvTagScan::scanStopsWhereTheChainBreaks()
{
    const Movie movie = MakeMovie(2000, 1000);
    QByteArray bytes = movie.bytes;
    // A PreviousTagSize field that disagrees with its tag: the tags after it
    // cannot be trusted to start where they seem to.
    const qint64 broken = movie.keyframes[1].offset - 1;
    // The field's lowest byte, just before the second keyframe. One more is a wrong size whatever
    // the byte was, even where it wraps round to 0.
    bytes[broken] = char(bytes[broken] + 1);
    const qint64 end = movie.keyframes[1].offset + 5000;
    const std::vector<FlvTag> tags = ScanFlvTags(bytes.mid(movie.mediaOffset, end - movie.mediaOffset), movie.mediaOffset);
    QVERIFY(!tags.empty());
    // Strictly less: the tag that ends at the keyframe has the wrong size field itself, so it is
    // left out too.
    QVERIFY(tags.back().end() < movie.keyframes[1].offset);
}

void TestFlvTagScan::scanOfBytesWithoutTags()
{
    QVERIFY(ScanFlvTags(QByteArray(100000, 'v'), 0).empty());
    QVERIFY(ScanFlvTags(QByteArray(), 0).empty());
    // A single look-alike tag, PreviousTagSize and all, is not a chain.
    QVERIFY(ScanFlvTags(QByteArray(30, 'v') + Tag(9, 0, "\x17\x01pic") + QByteArray(30, 'v'), 0).empty());
}

QTEST_APPLESS_MAIN(TestFlvTagScan)
#include "tst_flvtagscan.moc"

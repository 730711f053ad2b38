/*
 * Checks the functions that take an FLV apart from raw bytes: ReadFlvHeader, FlvHeaderBytesWanted,
 * ScanFlvTags and HoldsFlvTag. The tests build their own bytes with the FlvBytes helpers, so they
 * share no state. For the header, a reader asks FlvHeaderBytesWanted for a length, reads that many
 * bytes from the start of the file and asks again until the answer is 0; ReadFlvHeader then works
 * on those same bytes. The two scanning functions take bytes from the middle of a file as well.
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
    void largeFirstPicture();
    void bytesWanted_data();
    void bytesWanted();
    void readingOnUntilConfigured();
    void readingOnInGrowingSteps();
    void scanFindsEveryWholeTag_data();
    void scanFindsEveryWholeTag();
    void scanStopsWhereTheChainBreaks();
    void scanOfBytesWithoutTags();
    void holdsATag_data();
    void holdsATag();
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
    // This time needs more than 24 bits, and a tag stores its top byte (0x01) apart from the low
    // three (0x234567). A reader that dropped the top byte would give 2311527 ms instead of
    // 19088743.
    QTest::newRow("times starting late") << configured << qint64(0x1234567) << false;
}

void TestFlvTagScan::header()
{
    QFETCH(QByteArray, before);
    QFETCH(qint64, firstTimeMs);
    QFETCH(bool, index);

    const QByteArray start = FileHeader() + before;
    const QByteArray bytes = start + Tag(9, firstTimeMs, "\x17\x01pic") + Tag(8, firstTimeMs + 5, "\xaf\x01snd");
    const std::optional<FlvHeader> header = ReadFlvHeader(bytes);
    QVERIFY(header);
    // Configuration tags have the same types, 8 and 9, as sound and pictures, yet they belong to
    // the header: mediaOffset must be the place of the first tag with real media.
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
    // The literal is split because f is a hex digit and would be read as part of the \x20 escape.
    // The length is given because the bytes contain zeros, where the constructor would otherwise
    // stop.
    QTest::newRow("MP4") << QByteArray("\x00\x00\x00\x20" "ftypisom\x00\x00\x02\x00", 16);
    QTest::newRow("cut in the metadata") << whole.first(40);
    // The picture's tag takes 11 + 5 + 4 = 20 bytes, so this leaves metadata and configuration
    // whole but no media tag to point at.
    QTest::newRow("cut before the first picture") << whole.first(whole.size() - 20);
    // The last four of these nine bytes are the header's size: here 5, less than the nine bytes
    // themselves, and in the next row 0x7f000009, about 2 GB.
    QTest::newRow("header size too small") << QByteArray("FLV\x01\x05\x00\x00\x00\x05", 9) + whole.mid(9);
    QTest::newRow("header size past the bytes") << QByteArray("FLV\x01\x05\x7f\x00\x00\x09", 9) + whole.mid(9);
    QByteArray wrongSize = whole;
    // Past the 13 bytes of the file header, this is the last byte of the metadata's tag, the low
    // byte of its PreviousTagSize. The tag's content stays intact, so only checking that field can
    // refuse the bytes.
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
    const QByteArray bytes = start + Tag(9, 0, "\x17\x01pic") + AacConfiguration() + Tag(8, 5, "\xaf\x01snd")
                             + Metadata(false) + AacConfiguration();
    const std::optional<FlvHeader> header = ReadFlvHeader(bytes);
    QVERIFY(header);
    QCOMPARE(header->mediaOffset, qint64(start.size()));
    // The header's bytes are not a plain prefix of the file here: the late configuration is
    // appended to what precedes the picture, while mediaOffset stays at the picture. The second
    // metadata and configuration must not be added again.
    QCOMPARE(header->bytes, start + AacConfiguration());
}

namespace {

// An H.264 keyframe as large as an HD recording's first one often is.
QByteArray LargeKeyframe(qint64 timeMs)
{
    // With the 11-byte tag header, 2 + 152 * 1024 bytes of data and 4 bytes of PreviousTagSize the
    // tag takes 155665 bytes, so a first read of 32 KB ends inside it.
    return Tag(9, timeMs, "\x17\x01" + QByteArray(152 * 1024, 'k'));
}

QByteArray AacSound(qint64 timeMs)
{
    return Tag(8, timeMs, "\xaf\x01snd");
}

} // namespace

void TestFlvTagScan::largeFirstPicture()
{
    // Only the picture's tag header is in the first bytes read.
    const QByteArray start = FileHeader() + Metadata(false) + AvcConfiguration() + AacConfiguration();
    const QByteArray bytes = (start + LargeKeyframe(0)).first(32 * 1024);
    const std::optional<FlvHeader> header = ReadFlvHeader(bytes);
    QVERIFY(header);
    QCOMPARE(header->bytes, start);
    QCOMPARE(header->mediaOffset, qint64(start.size()));
    // Both configurations stand before the picture, so the rest of the picture is not needed.
    QCOMPARE(FlvHeaderBytesWanted(bytes), qint64(0));
}

void TestFlvTagScan::bytesWanted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 0: no more; otherwise the least that must be wanted.
    QTest::addColumn<qint64>("atLeast");

    const QByteArray configured = FileHeader() + Metadata(false) + AvcConfiguration() + AacConfiguration();
    const QByteArray videoOnly = FileHeader() + Metadata(false) + AvcConfiguration();
    const QByteArray picture = Tag(9, 0, "\x17\x01pic");
    QTest::newRow("no FLV") << QByteArray(40000, 'x') << qint64(0);
    QTest::newRow("empty") << QByteArray() << qint64(0);
    QTest::newRow("cut in the file header") << FileHeader().first(7) << qint64(0);
    QTest::newRow("header and configuration") << configured + picture + AacSound(5) << qint64(0);
    // The answer is a length from the start of the file, not an amount to add: with 40 bytes held,
    // 32 KB more makes 32808.
    QTest::newRow("cut in the metadata") << configured.first(40) << qint64(40 + 32 * 1024);
    // Neither configuration is present, yet nothing more is wanted once the metadata has a
    // keyframe index.
    QTest::newRow("keyframe index") << FileHeader() + Metadata(true) + Tag(9, 0, "\x07\x01pic") << qint64(0);
    // Only 1000 bytes of the picture are held, so its end must come from the size in its tag
    // header. The least wanted reaches 13 bytes past that end, over the next tag's 11-byte header
    // and two bytes of its data.
    QTest::newRow("sound announced, not yet seen") << videoOnly + LargeKeyframe(0).first(1000)
                                                   << qint64(videoOnly.size() + LargeKeyframe(0).size() + 13);
    // Cut after 12 bytes, the sound tag lacks its second data byte, which tells a configuration
    // from plain sound. The least wanted is one byte more than is held.
    QTest::newRow("sound configuration after the picture")
        << videoOnly + LargeKeyframe(0) + AacSound(0).first(12) << qint64(videoOnly.size() + LargeKeyframe(0).size() + 13);
    QTest::newRow("H.264 without configuration yet") << FileHeader() + picture + AacSound(5) << qint64(0) + 1;
    QByteArray noSound = videoOnly;
    // These are 31 pictures up to 1200 ms without any sound tag, enough for the announced sound to
    // be given up.
    for (qint64 ms = 0; ms <= 1200; ms += 40)
        noSound += Tag(9, ms, "\x27\x01pic");
    QTest::newRow("sound announced, absent for a second") << noSound + picture.first(5) << qint64(0);
    // With 4 MB of a 5 MB picture held, the sound's configuration is still missing, but the bound
    // on reading comes first.
    QTest::newRow("a few megabytes at most") << videoOnly + Tag(9, 0, "\x17\x01" + QByteArray(5 << 20, 'k')).first(4 << 20)
                                             << qint64(0);
}

void TestFlvTagScan::bytesWanted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, atLeast);

    const qint64 wanted = FlvHeaderBytesWanted(bytes);
    if (atLeast == 0) {
        QCOMPARE(wanted, qint64(0));
        return;
    }
    // An answer no larger than what is held would make a reader that loops until 0 read the same
    // bytes for ever.
    QVERIFY2(wanted >= atLeast && wanted > bytes.size(), qPrintable(QString::number(wanted)));
    QVERIFY(wanted <= 4 << 20);
}

void TestFlvTagScan::readingOnUntilConfigured()
{
    // A reader that reads on as long as more is wanted ends with the sound's
    // configuration that comes after a large first picture.
    const QByteArray start = FileHeader() + Metadata(false) + AvcConfiguration();
    QByteArray file = start + LargeKeyframe(0) + AacConfiguration() + AacSound(0);
    // The pictures and sound up to 1960 ms make the file longer than the large picture's end, so
    // that first() below has bytes to give when more than the bare minimum is wanted.
    for (qint64 ms = 40; ms < 2000; ms += 40)
        file += Tag(9, ms, "\x27\x01" + QByteArray(3000, 'p')) + AacSound(ms);
    QByteArray bytes = file.first(32 * 1024);
    int reads = 1;
    for (qint64 wanted = FlvHeaderBytesWanted(bytes); wanted > 0; wanted = FlvHeaderBytesWanted(bytes), ++reads)
        bytes = file.first(wanted);
    QVERIFY2(reads <= 3, qPrintable(QString::number(reads)));
    const std::optional<FlvHeader> header = ReadFlvHeader(bytes);
    QVERIFY(header);
    QCOMPARE(header->bytes, start + AacConfiguration());
    QCOMPARE(header->mediaOffset, qint64(start.size()));
}

void TestFlvTagScan::readingOnInGrowingSteps()
{
    // The file announces pictures but starts with 5 MB of sound, all in its
    // first second: the reader reads on to the bound, in a few steps rather
    // than 32 KB at a time.
    QByteArray file = FileHeader() + Metadata(false) + AacConfiguration();
    // Each tag takes 4017 bytes and two share a millisecond, so 5 MB end near 650 ms. Giving up
    // after a second of media therefore cannot end the reading; only the size bound can.
    for (int i = 0; file.size() < 5 << 20; ++i)
        file += Tag(8, i / 2, "\xaf\x01" + QByteArray(4000, 's'));
    QByteArray bytes = file.first(32 * 1024);
    int reads = 1;
    for (qint64 wanted = FlvHeaderBytesWanted(bytes); wanted > 0; wanted = FlvHeaderBytesWanted(bytes), ++reads) {
        QVERIFY2(reads < 20, qPrintable(QString::number(bytes.size())));
        bytes = file.first(wanted);
    }
    // Doubling from 32 KB reaches 4 MB in exactly 8 reads, while steps of 32 KB would take 128.
    QVERIFY2(reads <= 8, qPrintable(QString::number(reads)));
    QCOMPARE(bytes.size(), 4 << 20);
    QVERIFY(ReadFlvHeader(bytes));
}

void TestFlvTagScan::scanFindsEveryWholeTag_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("length");

    QTest::newRow("from the first picture") << qint64(-1) << qint64(60000);
    QTest::newRow("from inside a tag") << qint64(23456) << qint64(40000);
    QTest::newRow("before a look-alike tag") << qint64(-2) << qint64(80000);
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
    // This starts one byte into the second keyframe's data, past its 11-byte tag header, so that
    // keyframe cannot be found and the scan has to pick up the chain at a later tag.
    if (from == -2)
        from = movie.keyframes[1].offset + 12;
    const QByteArray bytes = movie.bytes.mid(from, length);
    const std::vector<FlvTag> tags = ScanFlvTags(bytes, from);
    QVERIFY(!tags.empty());

    // Every tag is a real one, following the one before, up to the last whole
    // tag read; keyframes are those the movie has.
    std::set<qint64> real;
    // Scanning from mediaOffset starts on a tag boundary, which gives reference offsets without
    // any searching. The movie's own keyframe list below is the check that does not depend on the
    // scanner.
    for (const FlvTag& tag : ScanFlvTags(QByteArrayView(movie.bytes).sliced(movie.mediaOffset), movie.mediaOffset))
        real.insert(tag.offset);
    std::vector<qint64> keyframes;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        QVERIFY(real.contains(tags[i].offset));
        // A tag's end() lies past its PreviousTagSize, so in an unbroken chain it equals the next
        // tag's offset.
        if (i > 0)
            QCOMPARE(tags[i].offset, tags[i - 1].end());
        if (tags[i].keyframe)
            keyframes.push_back(tags[i].offset);
    }
    QVERIFY(tags.front().offset >= from);
    QVERIFY(tags.front().offset - from < 2300); // no more than one picture passed over
    QVERIFY(tags.back().end() <= from + bytes.size());
    QVERIFY(from + bytes.size() - tags.back().end() < 2300);
    std::vector<qint64> expected;
    for (const Keyframe& keyframe : movie.keyframes) {
        if (keyframe.offset >= tags.front().offset && keyframe.offset < tags.back().end())
            expected.push_back(keyframe.offset);
    }
    // Without this, two empty lists would compare equal. It also ensures that the search for the
    // first keyframe below finds one to dereference.
    QVERIFY(!expected.empty());
    QCOMPARE(keyframes, expected);
    const auto first = std::find_if(tags.begin(), tags.end(), [](const FlvTag& tag) { return tag.keyframe; });
    // keyframeFor gives the keyframe at or before a time, so the times agree only if the movie has
    // a keyframe at exactly this one.
    QCOMPARE(first->timeMs, movie.keyframeFor(first->timeMs).timeMs);
}

void TestFlvTagScan::scanStopsWhereTheChainBreaks()
{
    const Movie movie = MakeMovie(2000, 1000);
    QByteArray bytes = movie.bytes;
    // A PreviousTagSize field that disagrees with its tag: the tags after it
    // cannot be trusted to start where they seem to.
    const qint64 broken = movie.keyframes[1].offset - 1;
    bytes[broken] = char(bytes[broken] + 1);
    // The 5000 bytes past the keyframe's start give the scan something to find wrongly if it
    // carried on after the break.
    const qint64 end = movie.keyframes[1].offset + 5000;
    const std::vector<FlvTag> tags = ScanFlvTags(bytes.mid(movie.mediaOffset, end - movie.mediaOffset), movie.mediaOffset);
    QVERIFY(!tags.empty());
    // The comparison is strict because the tag with the wrong size field, which would end exactly
    // at the keyframe, must be left out too.
    QVERIFY(tags.back().end() < movie.keyframes[1].offset);
}

void TestFlvTagScan::scanOfBytesWithoutTags()
{
    QVERIFY(ScanFlvTags(QByteArray(100000, 'v'), 0).empty());
    QVERIFY(ScanFlvTags(QByteArray(), 0).empty());
    // A single look-alike tag, PreviousTagSize and all, is not a chain.
    QVERIFY(ScanFlvTags(QByteArray(30, 'v') + Tag(9, 0, "\x17\x01pic") + QByteArray(30, 'v'), 0).empty());
}

void TestFlvTagScan::holdsATag_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("holds");

    const QByteArray movie = MakeMovie(2000, 1000).bytes;
    QTest::newRow("from inside a picture") << movie.mid(5000, 9000) << true;
    // ScanFlvTags finds nothing in these same bytes because it wants a chain; for HoldsFlvTag one
    // whole tag is enough.
    QTest::newRow("one tag among other bytes")
        << QByteArray(30, 'v') + Tag(9, 0, "\x17\x01pic") + QByteArray(30, 'v') << true;
    QTest::newRow("zeros") << QByteArray(1 << 20, '\0') << false;
    // Only the last byte of PreviousTagSize is missing: a tag counts as whole only with that field
    // complete.
    QTest::newRow("a tag cut short") << Tag(9, 0, "\x17\x01" + QByteArray(500, 'k')).chopped(1) << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void TestFlvTagScan::holdsATag()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, holds);
    QCOMPARE(HoldsFlvTag(bytes), holds);
}

// The test class is declared in this source file, so the moc output has to be included after it.
// None of the tests needs an application object.
QTEST_APPLESS_MAIN(TestFlvTagScan)
#include "tst_flvtagscan.moc"

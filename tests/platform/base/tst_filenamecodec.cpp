/*
 * Tests the conversion between the raw bytes of a file name and a QString, which has to be
 * lossless even for bytes that are not valid UTF-8. DecodeFileName turns such bytes into lone
 * surrogates, and EncodeFileName turns them back into the same bytes. DisplayFileName makes a text
 * for showing only, with a replacement character for what cannot be shown.
 */
#include "platform/base/filenamecodec.h"

#include <QtTest>

class TestFileNameCodec : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void validUtf8ReadsAsText();
    void displayName_data();
    void displayName();
};

void TestFileNameCodec::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("escaped");

    QTest::newRow("ascii") << QByteArray("clip.flv") << false;
    QTest::newRow("utf-8 letters") << QByteArray("caf\xc3\xa9 \xe6\x97\xa5.flv") << false;
    QTest::newRow("4-byte utf-8") << QByteArray("\xf0\x9f\x8e\xac.flv") << false;
    QTest::newRow("newline and tab") << QByteArray("two\nlines\t.flv") << false;
    QTest::newRow("latin-1 byte") << QByteArray("caf\xe9.flv") << true;
    QTest::newRow("bytes ff fe") << QByteArray("a\xff\xfe.flv") << true;
    // 0xE6 opens a sequence of three bytes, of which only two are there. In the next row the "z"
    // that follows must survive as a letter of its own.
    QTest::newRow("cut-short sequence at end") << QByteArray("a\xe6\x97") << true;
    QTest::newRow("cut-short sequence in the middle") << QByteArray("a\xe6\x97z") << true;
    QTest::newRow("lone continuation byte") << QByteArray("\x80x") << true;
    // These three have the shape of UTF-8 but are not allowed in it: they would stand for "/"
    // written in two bytes, for U+D800, and for U+110000, one past the last code point.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << true;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << true;
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << true;
    // U+FEFF is a letter of the name wherever it stands, never a byte-order mark.
    QTest::newRow("U+FEFF first") << QByteArray("\xef\xbb\xbf" "clip.flv") << false;
    QTest::newRow("U+FEFF twice first") << QByteArray("\xef\xbb\xbf\xef\xbb\xbfx") << false;
    QTest::newRow("U+FEFF alone") << QByteArray("\xef\xbb\xbf") << false;
    QTest::newRow("U+FEFF after a stray byte") << QByteArray("\xff\xef\xbb\xbfx") << true;
    QTest::newRow("U+FEFF first, a stray byte later") << QByteArray("\xef\xbb\xbfx\xff") << true;
}

void TestFileNameCodec::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, escaped);
    const QString name = DecodeFileName(bytes);
    QCOMPARE(EncodeFileName(name), bytes);
    // A replacement character would mean that the original byte is lost.
    QCOMPARE(name.contains(QChar(QChar::ReplacementCharacter)), false);
    bool hasLoneSurrogate = false;
    // The range has 128 values, as many as there are bytes from 0x80 to 0xFF. Only the value is
    // tested, not whether a high surrogate stands before it, so a 4-byte letter in a new row must
    // have its low half outside the range; U+1F3AC, used above, has 0xDFAC.
    for (const QChar c : name)
        hasLoneSurrogate = hasLoneSurrogate || (c.isLowSurrogate() && c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF);
    QCOMPARE(hasLoneSurrogate, escaped);
}

void TestFileNameCodec::validUtf8ReadsAsText()
{
    QCOMPARE(DecodeFileName("caf\xc3\xa9.flv"), QString::fromUtf8("caf\xc3\xa9.flv"));
    QCOMPARE(EncodeFileName(QString::fromUtf8("\xf0\x9f\x8e\xac")), QByteArray("\xf0\x9f\x8e\xac"));
    // The literal is split because "a" is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    QCOMPARE(DecodeFileName("\xef\xbb\xbf" "a"), QChar(0xFEFF) + QStringLiteral("a"));
    // Two different undecodable names stay two different texts.
    QVERIFY(DecodeFileName("a\xe9") != DecodeFileName("a\xe8"));
}

void TestFileNameCodec::displayName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    const QString bad(QChar(QChar::ReplacementCharacter));
    QTest::newRow("plain") << QByteArray("clip.flv") << "clip.flv";
    // A newline is valid in a file name and decodes as itself, but it is shown as a replacement
    // character just like an undecodable byte. The shown text therefore cannot be turned back into
    // the name.
    QTest::newRow("newline") << QByteArray("a\nb.flv") << "a" + bad + "b.flv";
    QTest::newRow("undecodable byte") << QByteArray("a\xff.flv") << "a" + bad + ".flv";
    QTest::newRow("4-byte letter kept") << QByteArray("\xf0\x9f\x8e\xac") << QString::fromUtf8("\xf0\x9f\x8e\xac");
}

void TestFileNameCodec::displayName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(DisplayFileName(DecodeFileName(bytes)), shown);
}

QTEST_GUILESS_MAIN(TestFileNameCodec)
#include "tst_filenamecodec.moc"

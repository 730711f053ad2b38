// The page host reads back every source from the player page the program
// writes for it, including the characters the HTML parser would replace.

#include "app/shared/textlistfile.h"
#include "platform/base/filenamecodec.h"
#include "platform/pagehost/hostedpage.h"
#include "playback/playerpage.h"

#include <QtTest>

class TestHostedPage : public QObject {
    Q_OBJECT

private slots:
    void sourceComesBackByteForByte_data();
    void sourceComesBackByteForByte();
};

void TestHostedPage::sourceComesBackByteForByte_data()
{
    QTest::addColumn<QByteArray>("name");
    // A hex escape swallows any hex digits after it, so what follows one here must not be a hex
    // digit. A zero byte cannot be tested this way, since QByteArray ends a literal at the first
    // one.
    QTest::newRow("C0 control characters") << QByteArray("/v/\x01\x02\x08\x0b\x0e\x1f.flv");
    QTest::newRow("DEL") << QByteArray("/v/a\x7f.flv");
    QTest::newRow("C1 control characters") << QByteArray("/v/\xc2\x80\xc2\x85\xc2\x9f.flv");
    QTest::newRow("noncharacters U+FDD0, U+FDEF") << QByteArray("/v/\xef\xb7\x90\xef\xb7\xaf.flv");
    QTest::newRow("noncharacters U+FFFE, U+FFFF") << QByteArray("/v/\xef\xbf\xbe\xef\xbf\xbf.flv");
    // The bytes are U+1FFFE and U+10FFFF.
    QTest::newRow("noncharacters of other planes") << QByteArray("/v/\xf0\x9f\xbf\xbe\xf4\x8f\xbf\xbf.flv");
    QTest::newRow("control characters beside stray bytes and CR")
        << QByteArray("/v/\xff\x01\r\n\x7f\xfe\xc2\x85\r.flv");
    // The name itself holds U+10FE00 and U+10FE01 here, and both must come back as they were.
    QTest::newRow("control character beside the carriers' own range")
        << QByteArray("/v/\xf4\x8f\xb8\x80\x01\xf4\x8f\xb8\x81.flv");
    QTest::newRow("tab, line feed, form feed") << QByteArray("/v/\t\n\x0c.flv");
}

void TestHostedPage::sourceComesBackByteForByte()
{
    QFETCH(QByteArray, name);
    const QString source = DecodeFileName(name);
    const HostedPage page = ReadHostedPage(FormatTextList(PlayerPageLines(source)));
    // Has to pass before the lines below reach through the optional.
    QVERIFY(page.movie.has_value());
    // Encoding back to bytes covers the codec as well; the next check compares the strings alone.
    QCOMPARE(EncodeFileName(page.movie->parameters.file), name);
    QCOMPARE(page.movie->parameters.file, source);
}

QTEST_GUILESS_MAIN(TestHostedPage)
#include "tst_hostedpage.moc"

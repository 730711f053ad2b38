/*
 * Checks the exact bytes of the player page and the blank page. PlayerPageLines() and
 * BlankPageLines() give the lines without line ends, WritePage() puts them on disk with CR LF, and
 * WrittenBytes() reads them back, so encoding and line ends are covered along with the text. The
 * same path is then used to compare the page text used by other tests with what is really written.
 */
#include "app/shared/textlistfile.h"
#include "platform/base/filenamecodec.h"
#include "playback/playerpage.h"
#include "support/testpages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Works on strings and files alone, so no window or program fixture is set up.
class TestPlayerPage : public QObject {
    Q_OBJECT

private slots:
    void playerPageBytes_data();
    void playerPageBytes();
    void blankPageBytes();
    void fullScreenSizeGoesIntoLineFive();
    // WritePage() reports nothing to its caller when the file cannot be opened. The test passes if
    // the call returns and no file has appeared.
    void failedWriteIsSwallowed();
    void hostTestsCopyMatchesPages_data();
    void hostTestsCopyMatchesPages();

private:
    static QByteArray WrittenBytes(const QStringList& lines);
};

// Gives an empty array when the file cannot be read. No page is expected to be empty, so a failed
// write shows up as a mismatch in the caller. The folder and its file are gone on return.
QByteArray TestPlayerPage::WrittenBytes(const QStringList& lines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("temp.html");
    WritePage(path, lines);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestPlayerPage::playerPageBytes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("escaped");

    QTest::newRow("plain path of 15 characters") << "C:\\Videos\\a.flv" << QByteArray("C:\\Videos\\a.flv");
    QTest::newRow("linux path") << "/home/ann/clip.flv" << QByteArray("/home/ann/clip.flv");
    QTest::newRow("ampersand") << "/v/a&b.flv" << QByteArray("/v/a&amp;b.flv");
    // The attributes in the page are quoted with apostrophes, so an unescaped one in a path would
    // end the attribute early.
    QTest::newRow("apostrophe") << "/v/it's.flv" << QByteArray("/v/it&#39;s.flv");
    QTest::newRow("quotation mark") << "/v/\"q\".flv" << QByteArray("/v/&quot;q&quot;.flv");
    QTest::newRow("less and greater") << "/v/<a>.flv" << QByteArray("/v/&lt;a&gt;.flv");
    QTest::newRow("empty source") << "" << QByteArray();
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("/v/été 動画.flv")
                                       << QByteArray("/v/\xc3\xa9t\xc3\xa9 \xe5\x8b\x95\xe7\x94\xbb.flv");
    QTest::newRow("url with query") << "http://127.0.0.1:8080/get?id=1&fmt=flv#x"
                                    << QByteArray("http://127.0.0.1:8080/get?id=1&amp;fmt=flv#x");
    // Text that already looks like a reference is escaped again, "&amp;" becoming "&amp;amp;", so
    // that reading the page gives back the original characters. Percent sequences are left as they
    // are.
    QTest::newRow("percent and existing reference kept as text") << "/v/%41&amp;.flv"
                                                                 << QByteArray("/v/%41&amp;amp;.flv");
}

void TestPlayerPage::playerPageBytes()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, escaped);
    // The source appears twice, in data and in the movie parameter. Just the source is escaped:
    // the ampersand before autoStart belongs to the page and is written bare.
    const QByteArray expected =
        "<HTML><CENTER>\r\n"
        "<BODY BGCOLOR='#000000' LEFTMARGIN='0' TOPMARGIN='0' MARGINWIDTH='0' MARGINHEIGHT='0' "
        "oncontextmenu='return false' scroll='no'>\r\n"
        "<TABLE WIDTH='100%' HEIGHT='100%' BORDER='0' CELLSPACING='0' CELLPADDING='0'>\r\n"
        "<TR><TD VALIGN='MIDDLE' ALIGN='CENTER' WIDTH='100%' HEIGHT='100%'>\r\n"
        "<object type='application/x-shockwave-flash' width='500' height='395'\r\n"
        "wmode='transparent' data='flvplayer.swf?file="
        + escaped
        + "&autoStart=true'>\r\n"
          "<param name='movie' value='flvplayer.swf?file="
        + escaped
        + "&autoStart=true' />\r\n"
          "<param name='wmode' value='transparent' />\r\n"
          "</object>\r\n"
          "</TD></TR></TABLE>\r\n"
          "</BODY></HTML>\r\n";
    const QByteArray written = WrittenBytes(PlayerPageLines(source));
    QCOMPARE(written, expected);
    // 585 bytes are fixed and the escaped source counts twice. For "/v/a&b.flv" the escaped form
    // has 14 bytes, giving 613. Sizes are in bytes, so each "é" adds two per appearance.
    QCOMPARE(written.size(), 585 + 2 * escaped.size());
}

void TestPlayerPage::blankPageBytes()
{
    const QByteArray written = WrittenBytes(BlankPageLines());
    QCOMPARE(written,
             QByteArray("<HTML><CENTER>\r\n"
                        "<BODY BGCOLOR='#000000' LEFTMARGIN='0' TOPMARGIN='0' MARGINWIDTH='0' MARGINHEIGHT='0' "
                        "oncontextmenu='return false' scroll='no'>\r\n"
                        "</BODY></HTML>\r\n"));
    QCOMPARE(written.size(), 161);
}

void TestPlayerPage::fullScreenSizeGoesIntoLineFive()
{
    // Without a size the page uses 500 by 395, the values in the expected bytes of
    // playerPageBytes().
    const QStringList main = PlayerPageLines("C:\\Videos\\a.flv");
    const QStringList full = PlayerPageLines("C:\\Videos\\a.flv", {1024, 768});
    QCOMPARE(full.size(), 11);
    QCOMPARE(full.at(4), QStringLiteral("<object type='application/x-shockwave-flash' width='1024' height='768'"));
    // Index 4 is the fifth line, the object tag with the size. All the other lines must be the
    // same as in the main window's page.
    for (int i = 0; i < 11; ++i) {
        if (i != 4)
            QCOMPARE(full.at(i), main.at(i));
    }
    // The 15-character path gives 585 + 30 = 615 bytes at the default size. Width 1024 has one
    // digit more than 500, while 768 is as long as 395, hence 616.
    QCOMPARE(WrittenBytes(full).size(), 616);
}

void TestPlayerPage::failedWriteIsSwallowed()
{
    QTemporaryDir dir;
    // The parent folder does not exist and WritePage() must not create it.
    const QString path = dir.filePath("missing-folder/temp.html");
    WritePage(path, BlankPageLines());
    QVERIFY(!QFile::exists(path));
}

void TestPlayerPage::hostTestsCopyMatchesPages_data()
{
    QTest::addColumn<bool>("blank");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QSize>("size");

    // Source and size are not read when blank is true, so the invalid QSize() has no effect.
    QTest::newRow("blank page") << true << QString() << QSize();
    QTest::newRow("plain path") << false << "/home/ann/clip.flv" << QSize(500, 395);
    QTest::newRow("every escaped character") << false << "/v/a&b 'c' \"d\" <e>.flv" << QSize(500, 395);
    QTest::newRow("empty source") << false << "" << QSize(500, 395);
    QTest::newRow("non-ASCII letters") << false << QString::fromUtf8("/v/été 動画.flv") << QSize(500, 395);
    QTest::newRow("bytes that are not UTF-8") << false << DecodeFileName("/v/caf\xe9.flv") << QSize(500, 395);
    QTest::newRow("url with query") << false << "http://127.0.0.1:9/x.flv?a=1&b=2" << QSize(500, 395);
    QTest::newRow("full-screen size") << false << "/v/clip.flv" << QSize(1920, 1080);
}

void TestPlayerPage::hostTestsCopyMatchesPages()
{
    QFETCH(bool, blank);
    QFETCH(QString, source);
    QFETCH(QSize, size);
    // Both sides are compared as bytes, so the copy must also match in line ends and in how
    // undecodable file names are encoded.
    if (blank)
        QCOMPARE(BlankPageText(), WrittenBytes(BlankPageLines()));
    else
        QCOMPARE(PlayerPageText(source, size), WrittenBytes(PlayerPageLines(source, size)));
}

// The guiless main creates a QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(TestPlayerPage)
#include "tst_playerpage.moc"

/*
 * Compares the addresses built by FlvSeekAddress, character by character, with the ones expected.
 * A row gives the path of a header file, the movie's URL and the offset of a keyframe; the address
 * joins the header file to the movie's bytes from that offset on. An empty string stands for a
 * refusal. The list of protocols is checked apart from the table, as the address works only if the
 * protocols it is made of are allowed.
 */
#include "platform/flv/flvseekaddress.h"

#include <QtTest>

// The address that plays a web FLV from a keyframe: the user's address goes
// into FFmpeg's concat and subfile syntax, so nothing in it may change what
// that syntax says.
class TestFlvSeekAddress : public QObject {
    Q_OBJECT

private slots:
    void address_data();
    void address();
    void protocols();
};

void TestFlvSeekAddress::address_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("address");

    const QString path = "/tmp/korvalo-flvheader-Ab12_c.flv";
    // The part that accepted rows share. After it come the offset in decimal, the end, where 0
    // means up to the end of the file, and the URL.
    const QString start = "lavf://concat:file:/tmp/korvalo-flvheader-Ab12_c.flv|subfile,,start,";
    QTest::newRow("http") << path << "http://example.com/a.flv" << qint64(5263982)
                          << start + "5263982,end,0,,:http://example.com/a.flv";
    // Commas separate subfile's options only before the colon, so those in the URL stay as they
    // are.
    QTest::newRow("query with commas") << path << "http://example.com/v?id=7&x=a,b" << qint64(408)
                                       << start + "408,end,0,,:http://example.com/v?id=7&x=a,b";
    // The scheme is recognised in either case but handed on as written.
    QTest::newRow("upper-case scheme") << path << "HTTP://example.com/a.flv" << qint64(9)
                                       << start + "9,end,0,,:HTTP://example.com/a.flv";
    // Joined by concat, the server's certificate would go unchecked.
    QTest::newRow("https refused") << path << "https://example.com/a.flv" << qint64(408) << QString();
    QTest::newRow("a bar would start another part") << path << "http://example.com/a|file:/etc/passwd" << qint64(1)
                                                     << start + "1,end,0,,:http://example.com/a%7Cfile:/etc/passwd";
    // The doubled backslash is a single one in the URL; it becomes %5C and the quote %27.
    QTest::newRow("quotes and backslashes are escapes") << path << "http://example.com/it's\\a.flv" << qint64(1)
                                                        << start + "1,end,0,,:http://example.com/it%27s%5Ca.flv";
    // Encoding the percent sign again would give a%2520b.flv, which names something else on the
    // server.
    QTest::newRow("percent signs stay as they are") << path << "http://example.com/a%20b.flv" << qint64(1)
                                                    << start + "1,end,0,,:http://example.com/a%20b.flv";
    QTest::newRow("space refused") << path << "http://example.com/a b.flv" << qint64(1) << QString();
    // Refused and not trimmed.
    QTest::newRow("trailing space refused") << path << "http://example.com/a.flv " << qint64(1) << QString();
    QTest::newRow("line break refused") << path << "http://example.com/a\n.flv" << qint64(1) << QString();
    QTest::newRow("ftp refused") << path << "ftp://example.com/a.flv" << qint64(1) << QString();
    QTest::newRow("local file refused") << path << "file:///tmp/a.flv" << qint64(1) << QString();
    QTest::newRow("another protocol refused") << path << "subfile,,start,0,end,0,,:/etc/passwd" << qint64(1) << QString();
    QTest::newRow("negative offset refused") << path << "http://example.com/a.flv" << qint64(-1) << QString();
    // The path is refused where a URL would be encoded: on disk, a%7Cb.flv is a different file
    // from a|b.flv.
    QTest::newRow("header path with a bar refused") << "/tmp/a|b.flv" << "http://example.com/a.flv" << qint64(1) << QString();
    QTest::newRow("header path with a space refused") << "/tmp/my dir/a.flv" << "http://example.com/a.flv" << qint64(1)
                                                      << QString();
    QTest::newRow("relative header path refused") << "a.flv" << "http://example.com/a.flv" << qint64(1) << QString();
}

void TestFlvSeekAddress::address()
{
    QFETCH(QString, path);
    QFETCH(QString, url);
    QFETCH(qint64, offset);
    QFETCH(QString, address);
    QCOMPARE(FlvSeekAddress(path, url, offset), address);
}

void TestFlvSeekAddress::protocols()
{
    // One name for each layer of the address, with tcp beneath http. The list has no https, in
    // line with the row that refuses it.
    QCOMPARE(FlvSeekProtocols(), QString("concat,file,subfile,http,tcp"));
}

QTEST_APPLESS_MAIN(TestFlvSeekAddress)
#include "tst_flvseekaddress.moc"

/*
 * Table-driven checks of MovieLocation, which turns a movie's source text into the location to
 * open. Each function ending in _data fills rows, and Qt Test runs the function of the matching
 * name once per row, fetching the columns by name. An empty expected string stands for a refused
 * source. The first pair passes the source alone, so relative paths go below the current
 * directory; the second also passes a folder to put them in.
 */
#include "platform/movie/moviesource.h"

#include <QDir>
#include <QtTest>

// What the movie hands libmpv: URLs of the allowed schemes as they are, other
// schemes never, local paths made absolute but otherwise untouched.
class TestMovieSource : public QObject {
    Q_OBJECT

private slots:
    void location_data();
    void location();
    void relativeToFolder_data();
    void relativeToFolder();
};

void TestMovieSource::location_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    // currentPath() ends in a slash only at the root, so one is added elsewhere: "/" gives
    // "/clips/a.flv", "/work" gives "/work/clips/a.flv".
    const QString here = QDir::currentPath() + (QDir::currentPath().endsWith('/') ? "" : "/");

    QTest::newRow("http") << "http://example.com/a.flv" << "http://example.com/a.flv";
    QTest::newRow("https with query and fragment") << "https://h/a b.flv?x=%41&y='1'#t" << "https://h/a b.flv?x=%41&y='1'#t";
    QTest::newRow("rtmp") << "rtmp://h/app/stream" << "rtmp://h/app/stream";
    QTest::newRow("rtmps") << "rtmps://h/app/stream" << "rtmps://h/app/stream";
    QTest::newRow("ftp") << "ftp://h/a.flv" << "ftp://h/a.flv";
    QTest::newRow("file") << "file:///tmp/a%20b.flv" << "file:///tmp/a%20b.flv";
    // Only the scheme is lowered; host, path and query keep their capitals.
    QTest::newRow("scheme in capitals") << "HTTP://h/A.flv" << "http://h/A.flv";
    QTest::newRow("scheme in mixed case") << "Https://H/a.flv?X=1" << "https://H/a.flv?X=1";
    QTest::newRow("file scheme in capitals") << "FILE:///tmp/A.flv" << "file:///tmp/A.flv";

    QTest::newRow("lavfi") << "lavfi://testsrc" << "";
    QTest::newRow("av") << "av://lavfi:testsrc" << "";
    QTest::newRow("edl") << "edl:///tmp/a.flv" << "";
    QTest::newRow("fd") << "fd://0" << "";
    QTest::newRow("memory") << "memory://abc" << "";
    QTest::newRow("mf") << "mf://*.jpg" << "";
    // The whole scheme has to match: a test for the prefix "http" would let this one through.
    QTest::newRow("lookalike of http") << "httpx://h/a.flv" << "";
    QTest::newRow("empty") << "" << "";

    // In a path, %41, # and ? are plain characters of the file name, neither decoded nor cut off.
    QTest::newRow("absolute path") << "/tmp/a & b's %41 #1? é.flv" << "/tmp/a & b's %41 #1? é.flv";
    QTest::newRow("dots are not cleaned") << "/tmp/./x/../a.flv" << "/tmp/./x/../a.flv";
    QTest::newRow("relative path") << "clips/a.flv" << here + "clips/a.flv";
    QTest::newRow("stdin name") << "-" << here + "-";
    QTest::newRow("option-looking") << "--vf=lavfi" << here + "--vf=lavfi";
    QTest::newRow("at sign") << "@list" << here + "@list";
    // Without "://" the colon belongs to a file name, so this becomes a path instead of being
    // refused.
    QTest::newRow("protocol without slashes") << "av:lavfi:testsrc" << here + "av:lavfi:testsrc";
    QTest::newRow("windows path") << "C:\\Videos\\a.flv" << here + "C:\\Videos\\a.flv";
    QTest::newRow("scheme not at the start") << "x/http://h" << here + "x/http://h";
}

void TestMovieSource::location()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(MovieLocation(source), expected);
}

void TestMovieSource::relativeToFolder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("below the folder") << "clips/a.flv" << "/base" << "/base/clips/a.flv";
    QTest::newRow("folder ending in a slash") << "a.flv" << "/base/" << "/base/a.flv";
    QTest::newRow("root folder") << "a.flv" << "/" << "/a.flv";
    // Folding "/base/.." into "/" would name another place if /base were a symbolic link.
    QTest::newRow("parent kept as written") << "../a.flv" << "/base" << "/base/../a.flv";
    QTest::newRow("absolute path ignores it") << "/v/a.flv" << "/base" << "/v/a.flv";
    QTest::newRow("address ignores it") << "http://h/a.flv" << "/base" << "http://h/a.flv";
}

void TestMovieSource::relativeToFolder()
{
    QFETCH(QString, source);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(MovieLocation(source, folder), expected);
}

QTEST_GUILESS_MAIN(TestMovieSource)
#include "tst_moviesource.moc"

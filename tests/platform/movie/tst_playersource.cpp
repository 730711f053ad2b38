/*
 * Checks which reader is chosen for a movie from its location and its container, with one table
 * row per case. Qt Test fills the table once from the data slot, then runs the test slot for each
 * row, which makes a single static call and compares the result. No movie is opened or created
 * here, so the paths and hosts in the rows are plain text.
 */
#include "platform/movie/playersource.h"

#include <QtTest>

Q_DECLARE_METATYPE(MovieContainer)
Q_DECLARE_METATYPE(PlayerSource::Reader)

// Who reads a movie's location: Korvalo's reader of web servers for http and
// https, its reader of local files beside libmpv for a local FLV, libmpv alone
// for anything else.
class TestPlayerSource : public QObject {
    Q_OBJECT

private slots:
    void readerFor_data();
    void readerFor();
};

void TestPlayerSource::readerFor_data()
{
    using Reader = PlayerSource::Reader;
    QTest::addColumn<QString>("location");
    QTest::addColumn<MovieContainer>("container");
    QTest::addColumn<Reader>("reader");

    QTest::newRow("http") << "http://127.0.0.1:8080/a.flv" << MovieContainer::Either << Reader::WebServer;
    QTest::newRow("https") << "https://localhost/a.flv?x=1" << MovieContainer::Either << Reader::WebServer;
    QTest::newRow("http scheme in capitals") << "HTTP://localhost/a.flv" << MovieContainer::Either << Reader::WebServer;
    // An http scheme alone is not enough: with an empty host the location goes to libmpv.
    QTest::newRow("http without host") << "http:///a.flv" << MovieContainer::Either << Reader::Libmpv;
    QTest::newRow("rtmp") << "rtmp://localhost/app/stream" << MovieContainer::Either << Reader::Libmpv;
    QTest::newRow("ftp") << "ftp://localhost/a.flv" << MovieContainer::Either << Reader::Libmpv;

    QTest::newRow("local FLV") << "/tmp/a.flv" << MovieContainer::Flv << Reader::LocalFile;
    QTest::newRow("local FLV by another name") << "/tmp/a.mp4" << MovieContainer::Flv << Reader::LocalFile;
    QTest::newRow("local path that looks like an address") << "/srv/http://localhost/a.flv" << MovieContainer::Flv
                                                           << Reader::LocalFile;
    // The container decides, not the name: this path ends in .flv, yet as ISO media it goes to
    // libmpv.
    QTest::newRow("local MP4") << "/tmp/a.flv" << MovieContainer::IsoMedia << Reader::Libmpv;
    QTest::newRow("file URL of an FLV") << "file:///tmp/a%20b.flv" << MovieContainer::Flv << Reader::LocalFile;
    QTest::newRow("file URL of an MP4") << "file:///tmp/a.mp4" << MovieContainer::IsoMedia << Reader::Libmpv;
}

void TestPlayerSource::readerFor()
{
    QFETCH(QString, location);
    QFETCH(MovieContainer, container);
    QFETCH(PlayerSource::Reader, reader);
    QCOMPARE(PlayerSource::ReaderFor(location, container), reader);
}

QTEST_GUILESS_MAIN(TestPlayerSource)
#include "tst_playersource.moc"

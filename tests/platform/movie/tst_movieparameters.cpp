/*
 * Runs a table of movie URLs through ReadMovieParameters and compares the source file and the
 * autoStart flag it finds. The source is written into the URL unescaped, so it may itself hold
 * ampersands, question marks or text that looks like a parameter; most rows pin down where it
 * begins and ends.
 */
#include "platform/movie/movieparameters.h"

#include <QtTest>

class TestMovieParameters : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

void TestMovieParameters::read_data()
{
    QTest::addColumn<QString>("movieUrl");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("autoStart");

    QTest::newRow("path") << "flvplayer.swf?file=/v/a.flv&autoStart=true" << "/v/a.flv" << true;
    QTest::newRow("no autoStart") << "flvplayer.swf?file=/v/a.flv" << "/v/a.flv" << false;
    QTest::newRow("autoStart false") << "flvplayer.swf?file=/v/a.flv&autoStart=false" << "/v/a.flv" << false;
    // Only the exact lower-case "true" turns it on; any other spelling counts as false.
    QTest::newRow("autoStart other letter case") << "flvplayer.swf?file=/v/a.flv&autoStart=TRUE" << "/v/a.flv" << false;
    QTest::newRow("autoStart then more") << "flvplayer.swf?file=a&autoStart=true&x=1" << "a" << true;
    QTest::newRow("empty source") << "flvplayer.swf?file=&autoStart=true" << "" << true;
    // An ampersand alone does not end the source, which runs on up to the autoStart parameter.
    QTest::newRow("ampersand") << "flvplayer.swf?file=/v/a&b.flv&autoStart=true" << "/v/a&b.flv" << true;
    QTest::newRow("references stay as resolved") << "flvplayer.swf?file=a&amp;b&autoStart=true" << "a&amp;b" << true;
    // Percent escapes are left undecoded: %41 does not become A.
    QTest::newRow("percent kept") << "flvplayer.swf?file=/v/%41%20b.flv&autoStart=true" << "/v/%41%20b.flv" << true;
    QTest::newRow("hash question equals") << "flvplayer.swf?file=/v/a#b?c=d.flv&autoStart=true" << "/v/a#b?c=d.flv" << true;
    QTest::newRow("blanks and non-ASCII") << QString::fromUtf8("flvplayer.swf?file=/v/ä ö/ü.flv&autoStart=true")
                                          << QString::fromUtf8("/v/ä ö/ü.flv") << true;
    QTest::newRow("url with query") << "flvplayer.swf?file=http://h/v.flv?x=1&y=2&autoStart=true"
                                    << "http://h/v.flv?x=1&y=2" << true;
    // The last autoStart is the parameter and an earlier one is part of the source, so the false
    // in the middle has no effect.
    QTest::newRow("source holds autoStart") << "flvplayer.swf?file=http://h/v?a=1&autoStart=false&b=2&autoStart=true"
                                            << "http://h/v?a=1&autoStart=false&b=2" << true;
    QTest::newRow("source ends with autoStart") << "flvplayer.swf?file=x&autoStart=true&autoStart=true"
                                                << "x&autoStart=true" << true;
    // The source begins after the first "file="; a second one is part of its name.
    QTest::newRow("source holds file=") << "flvplayer.swf?file=/v/file=2.flv&autoStart=true" << "/v/file=2.flv" << true;
    QTest::newRow("file not first") << "flvplayer.swf?x=1&file=a&autoStart=true" << "a" << true;
    QTest::newRow("no query") << "flvplayer.swf" << "" << false;
    // The flag is read even when there is no source to go with it.
    QTest::newRow("no file parameter") << "flvplayer.swf?x=1&autoStart=true" << "" << true;
}

void TestMovieParameters::read()
{
    QFETCH(QString, movieUrl);
    QFETCH(QString, file);
    QFETCH(bool, autoStart);
    const MovieParameters parameters = ReadMovieParameters(movieUrl);
    QCOMPARE(parameters.file, file);
    QCOMPARE(parameters.autoStart, autoStart);
}

// Only strings are handled, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(TestMovieParameters)
#include "tst_movieparameters.moc"

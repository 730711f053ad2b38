/*
 * Checks how a text is told to be a URL or a path and how it is cut into folder and file name. The
 * cut falls after the last slash, and a URL is not cut but given whole as the file name. In each
 * row folder and file name joined give the text back.
 */
#include "platform/base/isurl.h"
#include "platform/base/pathparts.h"

#include <QtTest>

class TestPathParts : public QObject {
    Q_OBJECT

private slots:
    void parts_data();
    void parts();
};

void TestPathParts::parts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("url");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("file in a folder") << "/home/ann/clip.flv" << false << "/home/ann/" << "clip.flv";
    QTest::newRow("file in root") << "/clip.flv" << false << "/" << "clip.flv";
    // The slash stays with the folder, which leaves an empty file name.
    QTest::newRow("folder with trailing slash") << "/home/ann/" << false << "/home/ann/" << "";
    QTest::newRow("no slash") << "clip.flv" << false << "" << "clip.flv";
    QTest::newRow("empty") << "" << false << "" << "";
    QTest::newRow("colon in a file name") << "/v/a:b.flv" << false << "/v/" << "a:b.flv";
    QTest::newRow("backslash is a letter") << "/v/a\\b.flv" << false << "/v/" << "a\\b.flv";
    QTest::newRow("blanks and non-ASCII") << QString::fromUtf8("/d é/x y.flv") << false << QString::fromUtf8("/d é/") << "x y.flv";
    QTest::newRow("http url") << "http://host/v/clip.flv" << true << "" << "http://host/v/clip.flv";
    QTest::newRow("rtmp url") << "rtmp://host/app/x" << true << "" << "rtmp://host/app/x";
    QTest::newRow("file url") << "file:///home/a.flv" << true << "" << "file:///home/a.flv";
    QTest::newRow("scheme with plus and digits") << "svn+ssh2://h/x" << true << "" << "svn+ssh2://h/x";
    // Not being a URL, this is cut like a path: the folder is all up to its last slash.
    QTest::newRow("scheme must start with a letter") << "1http://h/x" << false << "1http://h/" << "x";
    QTest::newRow("no scheme before") << "://h/x" << false << "://h/" << "x";
    // The "://" alone does not make a URL; what stands before it contains slashes, which no scheme
    // may.
    QTest::newRow("slash inside scheme") << "/tmp/a://b" << false << "/tmp/a://" << "b";
    QTest::newRow("colon without slashes") << "mailto:a@b" << false << "" << "mailto:a@b";
}

void TestPathParts::parts()
{
    QFETCH(QString, text);
    QFETCH(bool, url);
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    // The same text goes to all three functions, so a row also shows that they agree on what a URL
    // is.
    QCOMPARE(IsUrl(text), url);
    QCOMPARE(FolderPart(text), folder);
    QCOMPARE(FileNamePart(text), fileName);
}

QTEST_GUILESS_MAIN(TestPathParts)
#include "tst_pathparts.moc"

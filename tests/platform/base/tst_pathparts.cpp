/*
 * Tests how a path or URL is split into folder and file name, and how a relative path is made
 * absolute. In each row of parts_data the folder and the file name put together give the original
 * text again. AbsoluteFilePath works from the current directory, so its test moves into a
 * temporary folder with real files and a link, and back again at the end.
 */
#include "platform/base/filenamecodec.h"
#include "platform/base/isurl.h"
#include "platform/base/pathparts.h"

#include <QtTest>

class TestPathParts : public QObject {
    Q_OBJECT

private slots:
    void parts_data();
    void parts();
    void absolutePath_data();
    void absolutePath();
};

void TestPathParts::parts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("url");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fileName");

    // The folder keeps its trailing slash, so a path without any slash has an empty folder.
    QTest::newRow("file in a folder") << "/home/ann/clip.flv" << false << "/home/ann/" << "clip.flv";
    QTest::newRow("file in root") << "/clip.flv" << false << "/" << "clip.flv";
    QTest::newRow("folder with trailing slash") << "/home/ann/" << false << "/home/ann/" << "";
    QTest::newRow("no slash") << "clip.flv" << false << "" << "clip.flv";
    QTest::newRow("empty") << "" << false << "" << "";
    QTest::newRow("colon in a file name") << "/v/a:b.flv" << false << "/v/" << "a:b.flv";
    QTest::newRow("backslash is a letter") << "/v/a\\b.flv" << false << "/v/" << "a\\b.flv";
    QTest::newRow("blanks and non-ASCII") << QString::fromUtf8("/d é/x y.flv") << false << QString::fromUtf8("/d é/") << "x y.flv";
    // A URL is not split: the folder stays empty and the whole text serves as the file name.
    QTest::newRow("http url") << "http://host/v/clip.flv" << true << "" << "http://host/v/clip.flv";
    QTest::newRow("rtmp url") << "rtmp://host/app/x" << true << "" << "rtmp://host/app/x";
    QTest::newRow("file url") << "file:///home/a.flv" << true << "" << "file:///home/a.flv";
    QTest::newRow("scheme with plus and digits") << "svn+ssh2://h/x" << true << "" << "svn+ssh2://h/x";
    // Without a valid scheme before "://" the text is an ordinary path and is cut after its last
    // slash, even if it looks like a URL.
    QTest::newRow("scheme must start with a letter") << "1http://h/x" << false << "1http://h/" << "x";
    QTest::newRow("no scheme before") << "://h/x" << false << "://h/" << "x";
    QTest::newRow("slash inside scheme") << "/tmp/a://b" << false << "/tmp/a://" << "b";
    QTest::newRow("colon without slashes") << "mailto:a@b" << false << "" << "mailto:a@b";
}

void TestPathParts::parts()
{
    QFETCH(QString, text);
    QFETCH(bool, url);
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    QCOMPARE(IsUrl(text), url);
    QCOMPARE(FolderPart(text), folder);
    QCOMPARE(FileNamePart(text), fileName);
}

void TestPathParts::absolutePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("absolute");
    // Relative to the test's folder; "link" leads to "real/deep".
    QTest::newRow("already absolute") << "/v/../x.flv" << "/v/../x.flv";
    QTest::newRow("name alone") << "x.flv" << "x.flv";
    QTest::newRow("dot steps") << "./real/./x.flv" << "real/x.flv";
    // real/deep is a real folder, so its parent is "real" and the step can be folded away.
    QTest::newRow("parent step") << "real/deep/../x.flv" << "real/x.flv";
    // The system follows the link first, so this path means real/x.flv. Folding the text would
    // give x.flv in the test's folder, a different file, which is why the path stays as it is.
    QTest::newRow("parent step after a link") << "link/../x.flv" << "link/../x.flv";
    // A folder that does not exist has no known parent, so the step is kept here too.
    QTest::newRow("missing file") << "gone/../x.flv" << "gone/../x.flv";
    // The dot belongs to the folder name, which ends in a blank and a dot, so it is not a step to
    // remove.
    QTest::newRow("byte that is not UTF-8") << DecodeFileName("caf\xe9 ./x.flv") << DecodeFileName("caf\xe9 ./x.flv");
}

void TestPathParts::absolutePath()
{
    QFETCH(QString, path);
    QFETCH(QString, absolute);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("real/deep"));
    QVERIFY(QFile::link(dir.filePath("real/deep"), dir.filePath("link")));
    // Both files exist, so a wrongly folded path would name another real file and not merely a
    // missing one.
    for (const char* name : {"x.flv", "real/x.flv"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString started = QDir::currentPath();
    // Runs when a check fails as well. It is declared after dir and so runs before it, which takes
    // the process out of the folder before that is deleted.
    const auto backHome = qScopeGuard([&] { QDir::setCurrent(started); });
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString expected = absolute.startsWith('/') ? absolute : dir.path() + '/' + absolute;
    QCOMPARE(AbsoluteFilePath(path), expected);
}

QTEST_GUILESS_MAIN(TestPathParts)
#include "tst_pathparts.moc"

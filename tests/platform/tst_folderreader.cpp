/*
 * Lists real folders made for the purpose and checks which names come back, in what order, and
 * which error is raised when a folder cannot be opened. A fresh temporary folder is set up before
 * a test or data row, and the helpers fill it through system calls with names given as bytes. The
 * window check starts in init and is read in cleanup, so it covers what runs in between.
 */
#include "platform/apperror.h"
#include "platform/filenamecodec.h"
#include "platform/folderreader.h"
#include "support/unprivileged.h"
#include "support/windowleakcheck.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestFolderReader : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void flvFilesByNameAndType();
    void subfoldersByType();
    void unreadable_data();
    void unreadable();
    void withoutReadPermission_data();
    void withoutReadPermission();
    void sortsIgnoringCase();

private:
    QByteArray path(const QByteArray& name) const { return QFile::encodeName(m_dir->path()) + '/' + name; }
    // A failed check in a helper returns only from the helper; the test is marked as failed but
    // runs on.
    void makeFile(const QByteArray& name) const
    {
        const int fd = ::open(path(name).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY2(fd >= 0, name.constData());
        ::close(fd);
    }
    void makeFolder(const QByteArray& name) const { QCOMPARE(::mkdir(path(name).constData(), 0755), 0); }
    // The target is stored as written and looked up from the folder that holds the link. It need
    // not exist, which the dangling and looping links rely on.
    void makeLink(const QByteArray& target, const QByteArray& name) const
    {
        QCOMPARE(::symlink(target.constData(), path(name).constData()), 0);
    }

    // Replaced in init, which deletes the folder of the run before.
    std::unique_ptr<QTemporaryDir> m_dir;
    WindowLeakCheck m_windows;
};

void TestFolderReader::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

void TestFolderReader::init()
{
    m_windows.start();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFolderReader::flvFilesByNameAndType()
{
    makeFile("a.flv");
    makeFile("B.FLV");
    makeFile("c.Flv");
    makeFile("d.flv.txt");
    makeFile("e.mp4");
    makeFile("flv");
    makeFile(".hidden.flv");
    makeFolder("x.flv");
    // Links count by what they lead to but are listed under their own name: this one is a file,
    // the next a folder, and the last two lead nowhere.
    makeLink("a.flv", "link.flv");
    makeLink("x.flv", "folderlink.flv");
    makeLink("missing.flv", "dangling.flv");
    makeLink("loop.flv", "loop.flv");
    // The name fits but the type does not. Opening a pipe for reading would wait for a writer, so
    // a listing that opened its entries could hang here.
    QCOMPARE(::mkfifo(path("pipe.flv").constData(), 0644), 0);

    // The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(ReadFlvFileNames(m_dir->path()), (QStringList{"a.flv", "B.FLV", "c.Flv", "link.flv"}));
}

void TestFolderReader::subfoldersByType()
{
    makeFolder("zeta");
    makeFolder("Alpha");
    makeFolder(".git");
    makeFile("file");
    makeLink("zeta", "linked");
    makeLink("nowhere", "dangling");
    makeLink("file", "filelink");

    // A link to a folder is listed like a folder; the hidden folder and the link to a file are
    // not.
    QCOMPARE(ReadSubfolderNames(m_dir->path()), (QStringList{"Alpha", "linked", "zeta"}));
}

void TestFolderReader::unreadable_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("reason");

    // The reasons are the system's English texts for ENOENT, ENOTDIR and ELOOP.
    QTest::newRow("missing") << QByteArray("gone") << "No such file or directory";
    QTest::newRow("a file") << QByteArray("file.flv") << "Not a directory";
    QTest::newRow("link loop") << QByteArray("loop") << "Too many levels of symbolic links";
}

void TestFolderReader::unreadable()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, reason);
    makeFile("file.flv");
    makeLink("loop", "loop");
    const QString folder = DecodeFileName(path(name));
    // Both functions must fail with the same message, so they share one loop.
    for (const auto& read : {ReadFlvFileNames, ReadSubfolderNames}) {
        try {
            read(folder);
            QFAIL("no error raised");
        } catch (const AppError& error) {
            // Giving both values to one arg call keeps a percent sign in the folder's name from
            // being taken for a place to fill.
            QCOMPARE(error.message(), QStringLiteral("Cannot open folder %1: %2").arg(folder, reason));
        }
    }
}

void TestFolderReader::withoutReadPermission_data()
{
    QTest::addColumn<bool>("files");
    QTest::newRow("files") << true;
    QTest::newRow("subfolders") << false;
}

void TestFolderReader::withoutReadPermission()
{
    QFETCH(bool, files);
    // Searchable but not readable: the names cannot be listed.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    // The temporary folder was opened to 0755 because QTemporaryDir makes it for its owner alone,
    // and another user could not pass through it to this one.
    makeFolder("locked");
    makeFile("locked/a.flv");
    QCOMPARE(::chmod(path("locked").constData(), 0311), 0);
    const QString folder = DecodeFileName(path("locked"));

    // Root may list a folder whatever its mode, so this needs a process without that right. The
    // result is 0 for the expected message, 1 for no error and 2 for another message.
    const int result = RunUnprivileged([&] {
        try {
            files ? ReadFlvFileNames(folder) : ReadSubfolderNames(folder);
            return 1;
        } catch (const AppError& error) {
            return error.message() == QStringLiteral("Cannot open folder %1: Permission denied").arg(folder) ? 0 : 2;
        }
    });
    ::chmod(path("locked").constData(), 0755);
    // Compared only once the mode is restored: a failure returns at once, and an unreadable folder
    // could not be emptied when the temporary one is removed.
    QCOMPARE(result, 0);
}

void TestFolderReader::sortsIgnoringCase()
{
    QStringList names{"b.flv", "C.flv", "a.flv", "B.flv", QString::fromUtf8("\xc3\x89t\xc3\xa9.flv"), "e.flv", "A.flv"};
    SortIgnoringCase(names);
    // Names that differ only in case have a fixed order, capitals first: b.flv is given before
    // B.flv and comes out after it.
    QCOMPARE(names, (QStringList{"A.flv", "a.flv", "B.flv", "b.flv", "C.flv", "e.flv", QString::fromUtf8("\xc3\x89t\xc3\xa9.flv")}));
}

QTEST_GUILESS_MAIN(TestFolderReader)
#include "tst_folderreader.moc"

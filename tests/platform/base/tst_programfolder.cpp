/*
 * Tests which folder ProgramFolder chooses: the given one if it can be written to, otherwise
 * "korvalo" below XDG_DATA_HOME, which it creates. The result ends in exactly one slash, whether
 * or not the argument had one.
 */
#include "platform/base/programfolder.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestProgramFolder : public QObject {
    Q_OBJECT

private slots:
    void writableExecutableFolderIsUsed();
    void missingFolderFallsBackToDataFolder();
    void readOnlyFolderFallsBackToDataFolder();
};

void TestProgramFolder::writableExecutableFolderIsUsed()
{
    QTemporaryDir dir;
    QCOMPARE(ProgramFolder(dir.path()), dir.path() + "/");
    QCOMPARE(ProgramFolder(dir.path() + "/"), dir.path() + "/");
}

void TestProgramFolder::missingFolderFallsBackToDataFolder()
{
    QTemporaryDir home;
    // The "data" folder does not exist yet, so the missing parent has to be created as well.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    const QString expected = home.path() + "/data/korvalo/";
    QCOMPARE(ProgramFolder(home.path() + "/no-such-folder"), expected);
    QVERIFY(QFileInfo(expected).isDir());
    qunsetenv("XDG_DATA_HOME");
}

void TestProgramFolder::readOnlyFolderFallsBackToDataFolder()
{
    QTemporaryDir root;
    // QTemporaryDir lets only its owner in, and the unprivileged user has to pass through it to
    // reach "bin" and "data".
    QCOMPARE(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    QVERIFY(QDir(root.path()).mkdir("bin"));
    QVERIFY(QDir(root.path()).mkdir("data"));
    const QByteArray data = QFile::encodeName(root.path() + "/data");
    QCOMPARE(::chown(data.constData(), UnprivilegedUid(), UnprivilegedUid()), 0);
    // Root may write in spite of these permissions, so the call below runs as another user. That
    // user owns "data" and can create the fallback folder there.
    QCOMPARE(::chmod(QFile::encodeName(root.path() + "/bin").constData(), 0555), 0);
    qputenv("XDG_DATA_HOME", data);
    const QString bin = root.path() + "/bin";
    const QString expected = root.path() + "/data/korvalo/";
    const int result = RunUnprivileged([&] { return ProgramFolder(bin) == expected ? 0 : 1; });
    // Cleared before the checks, since a failing one returns at once and would leave the variable
    // set for later tests.
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(result, 0);
    QVERIFY(QFileInfo(expected).isDir());
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"

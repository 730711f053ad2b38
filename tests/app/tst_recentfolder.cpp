#include "app/tmainform.h"
#include "platform/widgets/directorylistbox.h"
#include "support/programfixture.h"

#include <QtTest>

// The folder pane at start-up: the folder remembered in Recent.dat, or the
// home folder when there is none. An unreadable Recent.dat is one row of
// tst_startup's table of unreadable lists.
class TestRecentFolder : public QObject, private ProgramFixture<> {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void restoresFolder_data();
    void restoresFolder();

private:
    QString recentPath() const { return m_form->AppPath + "Recent.dat"; }

    // The folders Recent.dat names; the program's own is the fixture's.
    std::unique_ptr<QTemporaryDir> m_folders;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
};

void TestRecentFolder::init()
{
    m_oldHome = qgetenv("HOME");
    // The form's file dialog fixes where Qt keeps its settings on first use;
    // made before HOME changes, it never writes into the temporary home.
    if (!startProgram() || !MakeTemporaryFolder(m_folders) || !MakeTemporaryFolder(m_home))
        return;
    QVERIFY(QDir().mkpath(m_folders->filePath("kept")));
    QVERIFY(QDir().mkpath(m_folders->filePath("other")));
    qputenv("HOME", QFile::encodeName(m_home->path()));
    QVERIFY(m_form->DirectoryListBox1->directory() != m_home->path());
}

void TestRecentFolder::cleanup()
{
    finishProgram([this] { qputenv("HOME", m_oldHome); });
}

void TestRecentFolder::restoresFolder_data()
{
    QTest::addColumn<QByteArray>("recent");
    QTest::addColumn<QString>("expected");

    // In recent, "@" stands for the temporary folder; "<none>" means no file
    // and "<folder>" a folder named Recent.dat. expected: "home", "initial"
    // (where the pane started) or a folder below "@".
    QTest::newRow("names an existing folder") << QByteArray("@/kept\r\n") << "@/kept";
    QTest::newRow("only the first line counts") << QByteArray("@/kept\r\n@/other\r\n") << "@/kept";
    QTest::newRow("names a missing folder") << QByteArray("@/gone\r\n") << "initial";
    QTest::newRow("names a file") << QByteArray("@/kept/file\r\n") << "initial";
    QTest::newRow("first line empty") << QByteArray("\r\n@/kept\r\n") << "initial";
    QTest::newRow("empty file") << QByteArray("") << "home";
    QTest::newRow("no file") << QByteArray("<none>") << "home";
    // Only a file counts as Recent.dat.
    QTest::newRow("a folder named Recent.dat") << QByteArray("<folder>") << "home";
}

void TestRecentFolder::restoresFolder()
{
    QFETCH(QByteArray, recent);
    QFETCH(QString, expected);

    const QByteArray folder = QFile::encodeName(m_folders->path());
    QFile plainFile(m_folders->filePath("kept/file"));
    QVERIFY(plainFile.open(QIODevice::WriteOnly));
    if (recent == "<folder>") {
        QVERIFY(QDir().mkpath(recentPath()));
    } else if (recent != "<none>") {
        QFile file(recentPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(recent).replace("@", folder));
    }
    const QString initial = m_form->DirectoryListBox1->directory();

    m_form->FormCreate();

    const QString want = expected == "home"      ? m_home->path()
                       : expected == "initial" ? initial
                                               : QString(expected).replace("@", m_folders->path());
    QCOMPARE(m_form->DirectoryListBox1->directory(), want);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

QTEST_MAIN(TestRecentFolder)
#include "tst_recentfolder.moc"

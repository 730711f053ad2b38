#include "app/tmainform.h"
#include "platform/directorylistbox.h"
#include "platform/moviewidget.h"
#include "platform/statusbar.h"
#include "platform/webbrowser.h"
#include "support/recordingdialogs.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Start-up and shut-down of the main window.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandLineFile_data();
    void commandLineFile();
    void closeWritesRecentOnly();
    void unreadableRecentIsReportedAndStartupGoesOn();

private:
    QString file(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingDialogs> m_dialogs;
    std::unique_ptr<TMainForm> m_form;
};

void TestStartup::init()
{
    m_dialogs = std::make_unique<RecordingDialogs>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkpath("app"));
    QVERIFY(QDir(m_dir->path()).mkpath("videos/sub"));
    QFile text(file("videos/notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a video\n");
    text.close();
    m_form = std::make_unique<TMainForm>();
    m_form->AppPath = file("app/");
}

void TestStartup::cleanup()
{
    m_form.reset();
    m_dialogs.reset();
}

void TestStartup::commandLineFile_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("plays");

    QTest::newRow("no argument") << "" << false;
    QTest::newRow("a folder") << "videos/sub" << false;
    QTest::newRow("a missing file") << "videos/missing.flv" << false;
    QTest::newRow("a file of any extension") << "videos/notes.txt" << true;
}

void TestStartup::commandLineFile()
{
    QFETCH(QString, argument);
    QFETCH(bool, plays);
    const QString source = argument.isEmpty() ? QString() : file(argument);
    const QString folderBefore = m_form->DirectoryListBox1->directory();
    m_form->PlayCommandLineFile(source);

    if (plays) {
        QCOMPARE(m_form->CurrentFLV, source);
        QCOMPARE(m_form->StatusBar1->panelText(0), QStringLiteral("Now Playing.."));
        QCOMPARE(m_form->DirectoryListBox1->directory(), file("videos"));
        QVERIFY(m_form->WebBrowser1->movie());
        QCOMPARE(m_form->WebBrowser1->movie()->source(), source);
    } else {
        QCOMPARE(m_form->CurrentFLV, QString());
        QCOMPARE(m_form->DirectoryListBox1->directory(), folderBefore);
        QVERIFY(!m_form->WebBrowser1->movie());
    }
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestStartup::closeWritesRecentOnly()
{
    m_form->DirectoryListBox1->setDirectory(file("videos/sub"));
    m_form->show();
    m_form->close();
    QCOMPARE(QDir(file("app")).entryList(QDir::Files | QDir::Hidden), QStringList{"Recent.dat"});
    QFile recent(file("app/Recent.dat"));
    QVERIFY(recent.open(QIODevice::ReadOnly));
    QCOMPARE(recent.readAll(), QFile::encodeName(file("videos/sub")) + "\r\n");
}

void TestStartup::unreadableRecentIsReportedAndStartupGoesOn()
{
    QFile recent(file("app/Recent.dat"));
    QVERIFY(recent.open(QIODevice::WriteOnly));
    recent.write("/\r\n");
    recent.close();
    QVERIFY(recent.setPermissions(QFile::Permissions()));
    const auto reachable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile(m_dir->path()).setPermissions(reachable));
    QVERIFY(QFile(file("app")).setPermissions(reachable));
    {
        EffectivelyUnprivileged nobody;
        m_form->FormCreate();
    }
    QCOMPARE(m_dialogs->texts(RecordingDialogs::Kind::Error),
             QStringList{QStringLiteral("Cannot open file %1.").arg(file("app/Recent.dat"))});
    QCOMPARE(m_form->StatusBar1->panelText(0), QStringLiteral("Ready.."));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

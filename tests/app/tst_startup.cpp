/*
 * Runs the form's start-up and shut-down against real files in a temporary folder. init() lays out
 * "app" for the program's lists and "videos" for media, then points AppPath at the first. The
 * tests either call playCommandLineFile() directly or run the whole of FormCreate(), and compare
 * the current source, status bar, movie, folder pane and recorded dialogs. Some change HOME, the
 * working folder or the effective user, which belong to the whole process and have to be put back.
 * Making a file unreadable for another user relies on the test having the rights to change owners.
 */
#include "app/tmainform.h"
#include "platform/base/commandline.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/base/filenamecodec.h"
#include "platform/base/pathparts.h"
#include "platform/widgets/menulist.h"
#include "platform/movie/moviewidget.h"
#include "platform/widgets/statusbar.h"
#include "platform/pagehost/webbrowser.h"
#include "support/endedprocess.h"
#include "support/programfixture.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts what the application-wide key hook sees, to tell whether start-up
// got as far as installing it.
class HookCountingForm : public TMainForm {
public:
    // Tested for being above zero and no more, as the number of events varies from run to run.
    int hookSaw = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        ++hookSaw;
        // The base class still decides, so counting does not change how the form behaves.
        return TMainForm::eventFilter(watched, event);
    }
};

} // namespace

// Start-up and shut-down of the main window.
class TestStartup : public QObject, private ProgramFixture<HookCountingForm> {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandLineFile_data();
    void commandLineFile();
    void relativeFileIsKeptWhole_data();
    void relativeFileIsKeptWhole();
    void commandLineAddress_data();
    void commandLineAddress();
    void closeWritesRecentOnly();
    void unreadableListIsReportedAndStartupGoesOn_data();
    void unreadableListIsReportedAndStartupGoesOn();
    void recentFolderWithBytesThatAreNotUtf8();
    void commandLineArgumentsAsGiven();
    void leftoversOfKilledWritesAreRemoved();

private:
    // An empty name gives the temporary folder itself, which relativeFileIsKeptWhole() uses as a
    // start folder.
    QString file(const QString& name) const { return m_dir->filePath(name); }
};

void TestStartup::init()
{
    if (!startProgram())
        return;
    QVERIFY(QDir(m_dir->path()).mkpath("app"));
    QVERIFY(QDir(m_dir->path()).mkpath("videos/sub"));
    QFile text(file("videos/notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a video\n");
    text.close();
    // The program's folder lies beside the videos, not above them.
    m_form->AppPath = file("app/");
}

void TestStartup::cleanup()
{
    finishProgram();
}

void TestStartup::commandLineFile_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("plays");

    QTest::newRow("no argument") << "" << false;
    QTest::newRow("a folder") << "videos/sub" << false;
    QTest::newRow("a missing file") << "videos/missing.flv" << false;
    // Existing as a plain file is enough: neither extension nor content is checked before the
    // movie is set up.
    QTest::newRow("a file of any extension") << "videos/notes.txt" << true;
}

void TestStartup::commandLineFile()
{
    QFETCH(QString, argument);
    QFETCH(bool, plays);
    // file("") would be the temporary folder, so the row without an argument needs its own empty
    // string.
    const QString source = argument.isEmpty() ? QString() : file(argument);
    // Taken before the call, because a refused argument must leave the pane where it was.
    const QString folderBefore = m_form->DirectoryListBox1->directory();
    m_form->playCommandLineFile(source);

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
    // Refusal is silent: no row may raise a box.
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestStartup::closeWritesRecentOnly()
{
    m_form->DirectoryListBox1->setDirectory(file("videos/sub"));
    m_form->show();
    m_form->close();
    // The folder was empty before, so this list is all that running and closing wrote; hidden
    // files are included to catch temporary ones.
    QCOMPARE(QDir(file("app")).entryList(QDir::Files | QDir::Hidden), QStringList{"Recent.dat"});
    QFile recent(file("app/Recent.dat"));
    QVERIFY(recent.open(QIODevice::ReadOnly));
    QCOMPARE(recent.readAll(), QFile::encodeName(file("videos/sub")) + "\r\n");
}

void TestStartup::unreadableListIsReportedAndStartupGoesOn_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("withFile");
    // Two lists, each with and without a file to play, give four rows.
    for (const QString list : {"Favorites.dat", "Recent.dat"}) {
        QTest::addRow("%s, a file on the command line", qPrintable(list)) << list << true;
        QTest::addRow("%s, nothing on the command line", qPrintable(list)) << list << false;
    }
}

void TestStartup::unreadableListIsReportedAndStartupGoesOn()
{
    QFETCH(QString, list);
    QFETCH(bool, withFile);
    // Both lists are there; only the row's list cannot be read.
    const QString favourite = file("videos/notes.txt");
    // Differs from the folder of the command-line file, so the checks can tell which of the two
    // the pane followed.
    const QString remembered = file("videos/sub");
    for (const auto& [name, line] : {std::pair{QStringLiteral("Favorites.dat"), favourite},
                                     std::pair{QStringLiteral("Recent.dat"), remembered}}) {
        QFile listFile(file("app/" + name));
        QVERIFY(listFile.open(QIODevice::WriteOnly));
        listFile.write(QFile::encodeName(line) + "\r\n");
    }
    const QString unreadable = file("app/" + list);
    // Mode 0 does not stop root from reading, hence the switch to another user around
    // FormCreate().
    QVERIFY(QFile(unreadable).setPermissions(QFile::Permissions()));
    // Gives mode 0705: others may list and enter the folders but not write. QTemporaryDir creates
    // its folder for the owner alone, so without this the other user could not get in.
    const auto reachable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile(m_dir->path()).setPermissions(reachable));
    QVERIFY(QFile(file("app")).setPermissions(reachable));
    QVERIFY(QFile(file("videos")).setPermissions(reachable));
    // The unprivileged user writes the pages and has a home of its own.
    QCOMPARE(::chown(QFile::encodeName(file("app")).constData(), UnprivilegedUid(), UnprivilegedUid()), 0);
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(file("videos")));
    // The expected folder for the row in which Recent.dat cannot be read and nothing is played.
    const QString initialFolder = m_form->DirectoryListBox1->directory();
    const QString source = withFile ? file("videos/notes.txt") : QString();
    {
        // The block limits this object's life to the FormCreate() call, so the checks that follow
        // run after it is gone.
        EffectivelyUnprivileged nobody;
        m_form->FormCreate(source);
    }
    // Put back before the first comparison: a failing QCOMPARE returns at once and would leave
    // HOME changed for later tests.
    qputenv("HOME", home);

    // Reported once, in the error box; the file is left as it was.
    QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("Cannot open file %1.").arg(unreadable)});
    QCOMPARE(m_dialogs->boxes().first().kind, RecordingDialogs::Kind::Error);
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(unreadable).constData(), &status), 0);
    // Mode still 0 shows that the file's rights were not touched and no file with ordinary rights
    // took its place.
    QCOMPARE(status.st_mode & 07777, mode_t(0));
    QVERIFY(!m_form->terminateRequested());
    // The other list was still read.
    const QStringList favourites = list == "Favorites.dat" ? QStringList() : QStringList{favourite};
    // The stored sources and the menu's list are separate views of the favourites and must agree.
    QCOMPARE(m_form->favoriteSources(), favourites);
    QCOMPARE(m_form->favoriteList()->count(), favourites.size());
    if (!favourites.isEmpty())
        QCOMPARE(m_form->favoriteList()->text(0), favourite);
    // The command-line file still plays, and the pane shows its folder;
    // without one, the pane shows the remembered folder if it could be read.
    if (withFile) {
        QCOMPARE(m_form->CurrentFLV, source);
        QCOMPARE(m_form->StatusBar1->panelText(0), QStringLiteral("Now Playing.."));
        QCOMPARE(m_form->StatusBar1->panelText(1), source);
        QVERIFY(m_form->WebBrowser1->movie());
        QCOMPARE(m_form->WebBrowser1->movie()->source(), source);
        QCOMPARE(m_form->DirectoryListBox1->directory(), file("videos"));
    } else {
        QCOMPARE(m_form->CurrentFLV, QString());
        QCOMPARE(m_form->StatusBar1->panelText(0), QStringLiteral("Ready.."));
        QVERIFY(!m_form->WebBrowser1->movie());
        // An unreadable Recent.dat leaves the pane where it started. That differs from a missing
        // one, for which tst_recentfolder expects the home folder.
        QCOMPARE(m_form->DirectoryListBox1->directory(), list == "Recent.dat" ? initialFolder : remembered);
    }
    // The key hook is installed all the same.
    QObject anyReceiver;
    // A filter on the application sees events for any object in its thread, so a plain QObject
    // will do. sendEvent() delivers before it returns, and the count can be checked at once.
    QEvent anyEvent(QEvent::User);
    QCoreApplication::sendEvent(&anyReceiver, &anyEvent);
    QVERIFY(m_form->hookSaw > 0);
}

void TestStartup::relativeFileIsKeptWhole_data()
{
    QTest::addColumn<QString>("startFolder");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("source");
    QTest::newRow("name alone") << "videos" << "notes.txt" << "videos/notes.txt";
    QTest::newRow("dot first") << "videos" << "./notes.txt" << "videos/notes.txt";
    // Worked through: started in videos/sub, "../notes.txt" means videos/notes.txt, and the stored
    // path must no longer contain the "..".
    QTest::newRow("parent first") << "videos/sub" << "../notes.txt" << "videos/notes.txt";
    // The empty start folder is the temporary folder itself. The space must not cut the name off
    // at "B".
    QTest::newRow("folder with a space") << "" << "B dir/long.flv" << "B dir/long.flv";
}

void TestStartup::relativeFileIsKeptWhole()
{
    QFETCH(QString, startFolder);
    QFETCH(QString, argument);
    QFETCH(QString, source);
    QVERIFY(QDir(m_dir->path()).mkpath("B dir"));
    QFile flv(file("B dir/long.flv"));
    QVERIFY(flv.open(QIODevice::WriteOnly));
    // An empty file is enough, since it merely has to exist.
    flv.close();
    const QString started = QDir::currentPath();
    // Runs on every way out, including the early return of a failed check. Otherwise later tests
    // would start in a folder that may already be deleted.
    const auto backHome = qScopeGuard([&] { QDir::setCurrent(started); });
    QVERIFY(QDir::setCurrent(file(startFolder)));
    // The remembered folder moved the pane away from where Korvalo started.
    m_form->DirectoryListBox1->setDirectory(file("videos/sub"));
    // Must be resolved against the working folder; taken from the pane's folder, videos/sub,
    // "notes.txt" would not be found.
    m_form->playCommandLineFile(argument);

    const QString whole = file(source);
    QCOMPARE(m_form->CurrentFLV, whole);
    QCOMPARE(m_form->StatusBar1->panelText(1), whole);
    QCOMPARE(m_form->WebBrowser1->movie()->location(), whole);
    // FolderPart() keeps the trailing slash and directory() has none, so it is added for the
    // comparison.
    QCOMPARE(m_form->DirectoryListBox1->directory() + "/", FolderPart(whole));
    QVERIFY(m_dialogs->boxes().isEmpty());

    // A favourite made of it plays the same file from any working folder.
    m_form->AddToFavorites1->trigger();
    QFile favorites(file("app/Favorites.dat"));
    QVERIFY(favorites.open(QIODevice::ReadOnly));
    QCOMPARE(favorites.readAll(), EncodeFileName(whole) + "\r\n");
    // Working folder and pane both move to "app", where a stored relative name would no longer
    // lead to the file.
    QVERIFY(QDir::setCurrent(file("app")));
    m_form->DirectoryListBox1->setDirectory(file("app"));
    // Stands for choosing the first entry of the favourites' menu, which is the one just added.
    emit m_form->favoriteList()->entryChosen(0);
    QCOMPARE(m_form->WebBrowser1->movie()->location(), whole);
    QCOMPARE(m_form->DirectoryListBox1->directory() + "/", FolderPart(whole));
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestStartup::commandLineAddress_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("plays");
    // The addresses point at the local machine. "plays" means that a movie with this source was
    // set up, not that any data arrived.
    QTest::newRow("http") << "http://127.0.0.1:9/x.flv" << true;
    QTest::newRow("https with a query") << "https://127.0.0.1:9/a%20b.flv?x=1&y=2" << true;
    QTest::newRow("rtmp") << "rtmp://127.0.0.1:9/live/x" << true;
    // The scheme is matched without regard to case, yet the address is kept as typed: it is
    // compared unchanged below.
    QTest::newRow("scheme in capitals") << "HTTP://127.0.0.1:9/x.flv" << true;
    QTest::newRow("a scheme that is refused") << "lavfi://testsrc" << false;
    // Treated as an address and not as a path, so even here the pane must not move to the file's
    // folder.
    QTest::newRow("a file address") << "file:///etc/passwd" << true;
}

void TestStartup::commandLineAddress()
{
    QFETCH(QString, argument);
    QFETCH(bool, plays);
    // A known folder that none of the addresses names, so that any move of the pane would show.
    m_form->DirectoryListBox1->setDirectory(file("videos/sub"));
    m_form->playCommandLineFile(argument);

    // The pane stays where it was, as for an address from the URL dialog.
    QCOMPARE(m_form->DirectoryListBox1->directory(), file("videos/sub"));
    QVERIFY(m_dialogs->boxes().isEmpty());
    QVERIFY(!QFile::exists(file("app/Url.dat")));
    if (plays) {
        QCOMPARE(m_form->CurrentFLV, argument);
        QCOMPARE(m_form->StatusBar1->panelText(0), QStringLiteral("Now Playing.."));
        QVERIFY(m_form->WebBrowser1->movie());
        QCOMPARE(m_form->WebBrowser1->movie()->source(), argument);
    } else {
        QCOMPARE(m_form->CurrentFLV, QString());
        QVERIFY(!m_form->WebBrowser1->movie());
    }
}

void TestStartup::recentFolderWithBytesThatAreNotUtf8()
{
    // A lone E9 byte is Latin-1 and not valid UTF-8. The path is therefore built and created as
    // raw bytes, without passing the name through a QString.
    const QByteArray folder = QFile::encodeName(file("videos")) + "/caf\xe9";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    QFile recent(file("app/Recent.dat"));
    QVERIFY(recent.open(QIODevice::WriteOnly));
    recent.write(folder + "\r\n");
    recent.close();
    m_form->FormCreate();
    // Encoding the pane's folder again must give the very same bytes, so nothing was replaced
    // while Recent.dat was decoded.
    QCOMPARE(EncodeFileName(m_form->DirectoryListBox1->directory()), folder);
}

void TestStartup::commandLineArgumentsAsGiven()
{
    QVERIFY(CommandLineArgument(0).endsWith(QStringLiteral("tst_startup")));
    // The index is one past the last argument; the answer must be an empty string.
    QCOMPARE(CommandLineArgument(QCoreApplication::arguments().size()), QString());
}

void TestStartup::leftoversOfKilledWritesAreRemoved()
{
    // The names carry the writer's process number: one of a process that has ended, one of this
    // running test.
    const QString dead = QString::number(EndedProcess());
    const QString alive = QString::number(::getpid());
    const QStringList removed {"Favorites.dat.tmp-" + dead + "-0", "Recent.dat.tmp-" + dead + "-3", "Url.dat.tmp-" + dead + "-1",
                                "Volume.dat.tmp-" + dead + "-2"};
    // Three reasons to stay: a real list, a temporary file whose writer still runs and may need
    // it, and a name that does not belong to the program's lists.
    const QStringList kept {"Favorites.dat", "Favorites.dat.tmp-" + alive + "-0", "notes.dat.tmp-" + dead + "-0"};
    for (const QString& name : removed + kept) {
        QFile list(file("app/" + name));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("/v/a.flv\r\n");
    }
    m_form->FormCreate();
    QStringList expected = kept;
    // entryList() returns names in sorted order, so the expected ones must be sorted as well.
    expected.sort();
    QCOMPARE(QDir(file("app")).entryList({"*.dat*"}, QDir::Files, QDir::Name), expected);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

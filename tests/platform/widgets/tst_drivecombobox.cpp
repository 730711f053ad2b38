/*
 * Tests a drive box, from parsing a mount table up to its link with a folder list. The first tests
 * call static functions on plain data or on the machine's own mounts. The others build three
 * linked widgets over a temporary folder with link(), then move the folder list or emit the box's
 * activated signal, and check that both sides agree. Errors are read from recorded dialogs, and
 * cleanup() ends with a check for windows left behind.
 */
#include "platform/widgets/directorylistbox.h"
#include "platform/widgets/drivecombobox.h"
#include "platform/widgets/filelistbox.h"
#include "support/recordingdialogs.h"
#include "support/windowleakcheck.h"

#include <QtTest>

class TestDriveComboBox : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drivesFromMounts_data();
    void drivesFromMounts();
    void mountedDrives();
    void driveOf_data();
    void driveOf();
    void showsDriveOfFolder();
    void choosingDriveEntersItsRoot();
    void choosingShownDriveDoesNothing();
    void driveThatCannotBeEnteredIsReported();

private:
    QString path(const QString& name) const { return m_dir->path() + '/' + name; }
    // A folder list at "one", linked to a file list and to a drive box whose
    // drives are "/", "one" and "two".
    void link();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingDialogs> m_dialogs;
    std::unique_ptr<DirectoryListBox> m_list;
    std::unique_ptr<FileListBox> m_files;
    std::unique_ptr<DriveComboBox> m_drives;
    WindowLeakCheck m_windows;
};

void TestDriveComboBox::init()
{
    m_windows.start();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_dialogs = std::make_unique<RecordingDialogs>();
}

void TestDriveComboBox::cleanup()
{
    // The drive box goes before the folder list it is linked to. The window check must follow the
    // resets, since the widgets still exist until then.
    m_drives.reset();
    m_files.reset();
    m_list.reset();
    m_dialogs.reset();
    m_dir.reset();
    QVERIFY(m_windows.noneLeft());
}

void TestDriveComboBox::drivesFromMounts_data()
{
    QTest::addColumn<QByteArray>("mounts");
    QTest::addColumn<QStringList>("drives");

    // Mount points come out sorted, not in table order, and tmpfs is left out even at /tmp. The
    // octal escape \040 is 32, a space, so the stick's folder reads "USB STICK".
    QTest::newRow("desktop") << QByteArray(
        "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "devpts /dev/pts devpts rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
        "/dev/nvme0n1p3 /home ext4 rw 0 0\n"
        "/dev/nvme0n1p1 /boot/efi vfat rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n")
        << QStringList{"/", "/boot/efi", "/home", "/media/ann/USB STICK"};
    QTest::newRow("container on overlay") << QByteArray(
        "overlay / overlay rw,lowerdir=/x 0 0\n"
        "proc /proc proc rw 0 0\n"
        "shm /dev/shm tmpfs rw 0 0\n"
        "/dev/vda1 /data ext4 rw 0 0")
        << QStringList{"/", "/data"};
    QTest::newRow("same mount point twice") << QByteArray(
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sdc1 /mnt ext4 rw 0 0\n"
        "/dev/sdd1 /mnt xfs rw 0 0\n")
        << QStringList{"/", "/mnt"};
    // Octal 011, 012 and 134 are tab (9), newline (10) and backslash (92). No line mounts the root
    // here, yet "/" still comes first.
    QTest::newRow("escaped tab, newline and backslash") << QByteArray(
        "/dev/sdb1 /media/a\\011b\\012c\\134d vfat rw 0 0\n")
        << QStringList{"/", "/media/a\tb\nc\\d"};
    QTest::newRow("empty table") << QByteArray() << QStringList{"/"};
    QTest::newRow("broken lines") << QByteArray("garbage\n\n/dev/sda1\n/dev/sda2 relative ext4 rw 0 0\n")
                                  << QStringList{"/"};
}

void TestDriveComboBox::drivesFromMounts()
{
    QFETCH(QByteArray, mounts);
    QFETCH(QStringList, drives);
    QCOMPARE(DriveComboBox::drivesFromMounts(mounts), drives);
}

void TestDriveComboBox::mountedDrives()
{
    // The result depends on the machine, so only rules are checked: root first, the rest sorted,
    // each an existing folder and none starting with /proc or /sys.
    const QStringList drives = DriveComboBox::mountedDrives();
    QVERIFY(!drives.isEmpty());
    QCOMPARE(drives.first(), QString("/"));
    QStringList rest = drives.mid(1);
    std::sort(rest.begin(), rest.end());
    QCOMPARE(drives.mid(1), rest);
    for (const QString& drive : drives) {
        QVERIFY2(QFileInfo(drive).isDir(), qPrintable(drive));
        QVERIFY2(!drive.startsWith("/proc") && !drive.startsWith("/sys"), qPrintable(drive));
    }
    DriveComboBox box;
    QCOMPARE(box.drives(), drives);
}

void TestDriveComboBox::driveOf_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("drive");

    QTest::newRow("root") << "/" << "/";
    QTest::newRow("on the root drive") << "/usr/share" << "/";
    QTest::newRow("a drive's root") << "/home" << "/home";
    QTest::newRow("below a drive") << "/home/ann/Videos" << "/home";
    QTest::newRow("name that only starts like a drive") << "/homework" << "/";
    QTest::newRow("nested drives: the deeper one") << "/home/ann/usb/clips" << "/home/ann/usb";
}

void TestDriveComboBox::driveOf()
{
    QFETCH(QString, folder);
    QFETCH(QString, drive);
    // The order of the drives rules out short cuts: for /home/ann/usb/clips the first match is "/"
    // and the last is "/home", so only the longest match gives /home/ann/usb.
    QCOMPARE(DriveComboBox::driveOf(folder, {"/", "/home/ann/usb", "/home"}), drive);
}

void TestDriveComboBox::link()
{
    QVERIFY(QDir().mkpath(path("one/deep")));
    QVERIFY(QDir().mkpath(path("two")));
    QFile(path("two/clip.flv")).open(QIODevice::WriteOnly);
    m_list = std::make_unique<DirectoryListBox>();
    m_list->setDirectory(path("one"));
    m_files = std::make_unique<FileListBox>();
    m_list->setFileList(m_files.get());
    m_drives = std::make_unique<DriveComboBox>();
    m_drives->setDrives({"/", path("one"), path("two")});
    // Linked last, when folder and drives are both set: the box must take up the list's present
    // folder here, as no later change tells it about "one".
    m_drives->setDirList(m_list.get());
}

void TestDriveComboBox::showsDriveOfFolder()
{
    link();
    QCOMPARE(m_drives->drive(), path("one"));
    m_list->setDirectory(path("two"));
    QCOMPARE(m_drives->drive(), path("two"));
    m_list->setDirectory(path("one/deep"));
    QCOMPARE(m_drives->drive(), path("one"));
    // The temporary folder holds both drives but lies in neither, so only the root matches.
    m_list->setDirectory(m_dir->path());
    QCOMPARE(m_drives->drive(), QString("/"));
    QCOMPARE(m_drives->currentText(), QString("/"));
}

void TestDriveComboBox::choosingDriveEntersItsRoot()
{
    link();
    m_list->setDirectory(path("one/deep"));
    QSignalSpy changes(m_list.get(), &DirectoryListBox::directoryChanged);
    QString driveSeenInChange;
    // Reads the box while the change is being told, to show that it has already moved to the new
    // drive when this listener hears of it.
    connect(m_list.get(), &DirectoryListBox::directoryChanged, this, [&] { driveSeenInChange = m_drives->drive(); });

    // QComboBox emits activated for a user's choice, not for setCurrentIndex(), so the signal is
    // sent by hand; index 2 is "two" in the order link() gave.
    emit m_drives->activated(2);
    QCOMPARE(m_list->directory(), path("two"));
    QCOMPARE(m_files->itemTexts(), QStringList{"clip.flv"});
    QCOMPARE(changes.count(), 1);
    QCOMPARE(driveSeenInChange, path("two"));
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestDriveComboBox::choosingShownDriveDoesNothing()
{
    link();
    m_list->setDirectory(path("one/deep"));
    QSignalSpy changes(m_list.get(), &DirectoryListBox::directoryChanged);
    emit m_drives->activated(1);
    QCOMPARE(m_list->directory(), path("one/deep"));
    QCOMPARE(changes.count(), 0);
}

void TestDriveComboBox::driveThatCannotBeEnteredIsReported()
{
    link();
    m_drives->setDrives({"/", path("one"), path("two"), path("unplugged")});
    // A real choice moves the box before it emits activated. Doing the same here leaves it on
    // "unplugged", a folder that was never made, so the last check proves that it went back.
    m_drives->setCurrentIndex(3);
    emit m_drives->activated(3);
    QCOMPARE(m_dialogs->texts(RecordingDialogs::Kind::Error),
             QStringList{QStringLiteral("Cannot open folder %1: No such file or directory.").arg(path("unplugged"))});
    QCOMPARE(m_list->directory(), path("one"));
    QCOMPARE(m_drives->drive(), path("one"));
}

QTEST_MAIN(TestDriveComboBox)
#include "tst_drivecombobox.moc"

#pragma once

#include <QByteArrayView>
#include <QComboBox>
#include <QIcon>
#include <QPointer>
#include <QStringList>

class DirectoryListBox;

// The folder pane's drive box. Its "drives" are the root folders of the
// mounted file systems that live on a device (/dev/...), "/" first and the
// rest sorted; pseudo file systems (proc, sysfs, tmpfs, cgroup, overlay, ...)
// are left out. Linked to a folder list, it shows the drive of the list's
// folder, and choosing another drive makes its root the list's folder.
class DriveComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit DriveComboBox(QWidget* parent = nullptr);

    // Links both ways: the list tells this box of every folder change.
    void setDirList(DirectoryListBox* dirList);
    DirectoryListBox* dirList() const;

    // The drives offered, in this order: mountedDrives() when the box is made
    // and each time its list opens. The drive shown stays when still offered.
    void setDrives(const QStringList& drives);
    QStringList drives() const;

    // The root of the drive shown.
    QString drive() const;
    // Shows the drive that holds folder.
    void showDriveOf(const QString& folder);

    // The drives of a mount table in the form of /proc/self/mounts.
    static QStringList drivesFromMounts(QByteArrayView mounts);
    // The drives mounted now whose roots are folders.
    static QStringList mountedDrives();
    // The longest of drives that folder lies on; "/" holds every folder.
    static QString driveOf(const QString& folder, const QStringList& drives);

protected:
    // Reads the drives again, so a stick mounted since shows up.
    void showPopup() override;

private:
    void chooseDrive(int index);

    QPointer<DirectoryListBox> m_dirList;
    QIcon m_glyph;
};

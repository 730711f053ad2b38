/*
 * Builds the entries of the drive box from the kernel's mount table and keeps the box in step with
 * a linked folder list. Table text passes through drivesFromMounts() and the folder check in
 * mountedDrives(); setDrives() then stores each root as item data beside its display text.
 * driveOf() leads back from a folder to its entry. A user's choice arrives through activated(),
 * which an index set by code does not emit, so showing a drive never changes the folder.
 */
#include "platform/widgets/drivecombobox.h"

#include "platform/widgets/directorylistbox.h"
#include "platform/base/fileexists.h"
#include "platform/base/filenamecodec.h"
#include "platform/widgets/folderglyphs.h"
#include "platform/desktop/handlerguard.h"

#include <QFile>

#include <algorithm>


namespace {

// A field of a mount table line, with the octal escapes the kernel writes for
// blanks, tabs, newlines and backslashes undone.
QByteArray MountField(const QByteArray& field)
{
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "\040" gives (0 << 6) | (4 << 3) | 0 = 32, a blank. A backslash without three octal
        // digits after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2])
            && isOctal(field[i + 3])) {
            out.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.append(field[i]);
    }
    return out;
}

// The character after root must be "/", or "/media/ab" would count as lying under "/media/a". It
// exists whenever it is looked at, since a folder that starts with root without being equal to it
// is longer. "/" needs its own case because it already ends in the separator.
bool IsUnder(const QString& folder, const QString& root)
{
    if (root == QLatin1String("/"))
        return folder.startsWith(QLatin1Char('/'));
    return folder == root || (folder.startsWith(root) && folder.at(root.size()) == QLatin1Char('/'));
}

} // namespace

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent), m_glyph(DriveGlyph())
{
    setDrives(mountedDrives());
    connect(this, &QComboBox::activated, this, &DriveComboBox::chooseDrive);
}

void DriveComboBox::setDirList(DirectoryListBox* dirList)
{
    // The former list must no longer move this box once another is linked.
    if (m_dirList)
        disconnect(m_dirList, nullptr, this, nullptr);
    m_dirList = dirList;
    if (m_dirList) {
        connect(m_dirList, &DirectoryListBox::directoryChanged, this, [this] { showDriveOf(m_dirList->directory()); });
        showDriveOf(m_dirList->directory());
    }
}

DirectoryListBox* DriveComboBox::dirList() const
{
    return m_dirList;
}

QString DriveComboBox::drive() const
{
    return currentData().toString();
}

QStringList DriveComboBox::drives() const
{
    QStringList roots;
    for (int i = 0; i < count(); ++i)
        roots.append(itemData(i).toString());
    return roots;
}

void DriveComboBox::showDriveOf(const QString& folder)
{
    const int index = findData(driveOf(folder, drives()));
    if (index >= 0)
        setCurrentIndex(index);
}

void DriveComboBox::setDrives(const QStringList& roots)
{
    // clear() also drops the current entry, so its root is remembered first. When that root is
    // gone, the first entry is shown.
    const QString shown = drive();
    clear();
    for (const QString& root : roots)
        addItem(m_glyph, DisplayFileName(root), root);
    const int index = findData(shown);
    setCurrentIndex(index >= 0 ? index : 0);
}

void DriveComboBox::showPopup()
{
    setDrives(mountedDrives());
    if (m_dirList)
        showDriveOf(m_dirList->directory());
    QComboBox::showPopup();
}

void DriveComboBox::chooseDrive(int index)
{
    if (!m_dirList)
        return;
    const QString root = itemData(index).toString();
    // Choosing the drive that already holds the folder changes nothing: in "/media/a/b", picking
    // "/media/a" does not jump up to the root.
    if (root != driveOf(m_dirList->directory(), drives()))
        RunHandler([&] { m_dirList->setDirectory(root); });
    // A drive that cannot be entered has been reported; show the folder's
    // own drive again.
    showDriveOf(m_dirList->directory());
}

QStringList DriveComboBox::drivesFromMounts(QByteArrayView mounts)
{
    QStringList roots;
    for (const QByteArray& line : mounts.toByteArray().split('\n')) {
        // Splitting comes before the escapes are undone, because a blank inside a path is still
        // written as "\040" here.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3)
            continue;
        const QByteArray source = MountField(fields[0]);
        const QString root = DecodeFileName(MountField(fields[1]));
        // "/" is skipped here and put in front after sorting, so it is offered exactly once, even
        // when its source is no /dev/ device or the table is empty.
        if (!source.startsWith("/dev/") || !root.startsWith(QLatin1Char('/')) || root == QLatin1String("/"))
            continue;
        if (!roots.contains(root))
            roots.append(root);
    }
    std::sort(roots.begin(), roots.end());
    roots.prepend(QStringLiteral("/"));
    return roots;
}

QStringList DriveComboBox::mountedDrives()
{
    QFile table(QStringLiteral("/proc/self/mounts"));
    // QFile::readAll, since the kernel reports no size for this file.
    const QByteArray mounts = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
    // The first entry is always "/", which is why the removal below may start at begin() + 1.
    QStringList roots = drivesFromMounts(mounts);
    // Bind mounts of single files (as containers make) are no drives.
    roots.erase(std::remove_if(roots.begin() + 1, roots.end(), [](const QString& root) { return !IsExistingFolder(root); }),
                roots.end());
    return roots;
}

QString DriveComboBox::driveOf(const QString& folder, const QStringList& drives)
{
    QString best;
    for (const QString& root : drives) {
        // The longest match wins: with "/" and "/media/a", the folder "/media/a/b" gives
        // "/media/a". The result stays empty when no drive holds the folder.
        if (IsUnder(folder, root) && root.size() > best.size())
            best = root;
    }
    return best;
}

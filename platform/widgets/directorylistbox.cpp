/*
 * Shows a folder as one flat list: its ancestors from the root down, the folder itself, then its
 * subfolders, each row indented by its depth and holding its full path. setDirectory() makes the
 * path absolute, opens the folder, moves the linked file list, and then has rebuild() make the
 * rows anew from m_directory. A folder too large to read at once first shows without subfolders,
 * and the worker calls rebuild() again with the names. openCurrent() feeds the selected row's path
 * back into setDirectory().
 */
#include "platform/widgets/directorylistbox.h"

#include "platform/base/apperror.h"
#include "platform/widgets/filelistbox.h"
#include "platform/base/filenamecodec.h"
#include "platform/widgets/folderglyphs.h"
#include "platform/widgets/folderitemdelegate.h"
#include "platform/folders/folderlisting.h"
#include "platform/folders/wholefolder.h"

#include <QStandardItemModel>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr int FolderRole = Qt::UserRole;

QString ProcessFolder()
{
    // With a null buffer getcwd() allocates one of the needed size, which free() must release; it
    // returns null when the folder is gone.
    const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    return path ? DecodeFileName(path.get()) : QString();
}

QString ChildFolder(const QString& folder, const QString& name)
{
    // The root already ends in a slash: "/" and "usr" give "/usr", not "//usr".
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

bool TryReadSubfolders(const QString& folder, QStringList* subfolders)
{
    try {
        *subfolders = ReadSubfolderNames(folder);
        return true;
    } catch (const AppError&) {
        subfolders->clear();
        return false;
    }
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent)
    : ClickListBox(parent),
      m_model(new QStandardItemModel(this)),
      m_openGlyph(OpenFolderGlyph()),
      m_closedGlyph(ClosedFolderGlyph()),
      m_worker(this)
{
    setModel(m_model);
    setItemDelegate(new FolderItemDelegate(this));
    setUniformItemSizes(true);
    setIconSize(QSize(FolderItemDelegate::RowHeight, FolderItemDelegate::RowHeight));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // A process started in a folder it cannot read (or that was removed)
    // starts at the root instead.
    QStringList subfolders;
    m_directory = ProcessFolder();
    if (m_directory.isEmpty() || !TryReadSubfolders(m_directory, &subfolders)) {
        m_directory = QStringLiteral("/");
        // The result is not needed: on failure the list is empty and the root's row alone shows.
        TryReadSubfolders(m_directory, &subfolders);
    }
    rebuild(subfolders);
}

void DirectoryListBox::setDirectory(const QString& text)
{
    // openCurrent() with no row selected passes an empty path and ends here.
    if (text.isEmpty() || text == m_directory)
        return;
    const QString folder = absoluteFolder(text);
    // The folder is opened, and a small one read, before anything changes,
    // so a failure leaves the pane as it was.
    auto listing = std::make_unique<FolderListing>(folder, FolderListing::Kind::Subfolders);
    const bool readToEnd = listing->read(BackgroundListing::ReadAtOnceEntries);
    // Moved before this pane: if it throws, m_directory and the rows are still the old ones.
    if (m_fileList && m_fileList->directory() != folder)
        m_fileList->setDirectory(folder);
    // rebuild() joins the names it gets to m_directory, so a listing still running for the old
    // folder has to end before that changes.
    m_worker.stop();
    m_directory = folder;
    rebuild(readToEnd ? listing->sortedNames() : QStringList());
    if (!readToEnd)
        m_worker.start(std::move(listing), [this](QStringList subfolders) { rebuild(subfolders); });
    emit directoryChanged();
}

void DirectoryListBox::setFileList(FileListBox* fileList)
{
    m_fileList = fileList;
    if (m_fileList && m_fileList->directory() != m_directory)
        m_fileList->setDirectory(m_directory);
}

FileListBox* DirectoryListBox::fileList() const
{
    return m_fileList;
}

const QStandardItem* DirectoryListBox::item(int index) const
{
    return index >= 0 ? m_model->item(index) : nullptr;
}

QString DirectoryListBox::itemFolder(int index) const
{
    const QStandardItem* entry = item(index);
    return entry ? entry->data(FolderRole).toString() : QString();
}

void DirectoryListBox::openCurrent()
{
    try {
        setDirectory(itemFolder(itemIndex()));
    } catch (const AppError&) {
        // The highlight goes back to the folder still shown, not the one refused.
        selectRow(m_directoryRow);
        throw;
    }
}

// Works on the text alone, without following links. From "/home/a", "../b/./c" gives "/home/b/c";
// a ".." at the root is dropped, so "/../x" gives "/x".
QString DirectoryListBox::absoluteFolder(const QString& text) const
{
    const QString full = text.startsWith(QLatin1Char('/')) ? text : m_directory + QLatin1Char('/') + text;
    QStringList parts;
    for (const QString& part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

void DirectoryListBox::rebuild(const QStringList& subfolders)
{
    struct Entry {
        QString folder;
        int level;
    };
    QStringList texts;
    QList<Entry> entries;
    const auto add = [&](const QString& text, const QString& folder, int level) {
        texts.append(DisplayFileName(text));
        entries.append({folder, level});
    };

    const QString root = QStringLiteral("/");
    add(root, root, 0);
    QString folder = root;
    int level = 0;
    for (const QString& name : m_directory.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder = ChildFolder(folder, name);
        add(name, folder, ++level);
    }
    // For "/usr/lib" rows 0 to 2 are "/", "usr" and "lib", so current is 2 and the subfolders get
    // level 3; for "/" current is 0.
    const int current = int(entries.size()) - 1;
    for (const QString& name : subfolders)
        add(name, ChildFolder(m_directory, name), level + 1);

    QList<QStandardItem*> rows;
    rows.reserve(texts.size());
    for (int row = 0; row < texts.size(); ++row) {
        auto* entry = new QStandardItem(row <= current ? m_openGlyph : m_closedGlyph, texts[row]);
        entry->setEditable(false);
        // The row's text is made for display, so the path to open is kept apart from it.
        entry->setData(entries[row].folder, FolderRole);
        entry->setData(entries[row].level, FolderItemDelegate::IndentRole);
        rows.append(entry);
    }
    // Hides the moment when the model is empty and nothing is selected.
    setUpdatesEnabled(false);
    m_model->clear();
    // One column inserted at once is many times faster than row by row.
    m_model->appendColumn(rows);
    m_directoryRow = current;
    selectRow(current);
    setUpdatesEnabled(true);
}

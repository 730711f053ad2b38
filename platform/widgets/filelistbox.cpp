/*
 * Shows the files of one folder, reading a small folder within the call and passing the unfinished
 * listing of a big one to a worker, whose names come back through land(). New names reset the
 * model and thereby the selection. While a read is under way, the wanted selection is therefore
 * also kept by name in m_nameToSelect and applied after landing.
 */
#include "platform/widgets/filelistbox.h"

#include "platform/widgets/filelistmodel.h"
#include "platform/widgets/folderitemdelegate.h"
#include "platform/folders/folderlisting.h"

#include <utility>

FileListBox::FileListBox(QWidget* parent) : ClickListBox(parent), m_model(new FileListModel(this)), m_worker(this)
{
    setModel(m_model);
    setItemDelegate(new FolderItemDelegate(this));
    setUniformItemSizes(true);
    setIconSize(QSize(FolderItemDelegate::RowHeight, FolderItemDelegate::RowHeight));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FileListBox::setDirectory(const QString& folder)
{
    auto listing = std::make_unique<FolderListing>(folder, FolderListing::Kind::FlvFiles);
    if (isReading() && folder == m_directory) {
        // This folder's names are being read already, as fresh as another
        // read's would be: a move to a folder and the refresh it brings read
        // it once.
        setItemIndex(-1);
        return;
    }
    // An error raised up to this point leaves the names, the folder and any read under way
    // untouched, as everything that changes them comes after.
    const bool readToEnd = listing->read(BackgroundListing::ReadAtOnceEntries);
    m_worker.stop();
    // The pending name belonged to the read just stopped.
    m_nameToSelect.clear();
    if (readToEnd) {
        m_directory = folder;
        showNames(listing->sortedNames());
        return;
    }
    if (folder != m_directory) {
        m_directory = folder;
        showNames({});
    } else {
        // The old names stay visible until the new ones land, so only the selection goes.
        selectionModel()->clear();
    }
    m_worker.start(std::move(listing), [this](QStringList names) { land(std::move(names)); });
    emit readingStarted();
}

void FileListBox::reread()
{
    setDirectory(m_directory);
}

void FileListBox::showNames(QStringList names)
{
    m_model->setNames(std::move(names));
}

void FileListBox::land(QStringList names)
{
    // Taken out before the rows change, so the name cannot carry over to a later read. It is
    // looked up only once the new names are in the model.
    const QString name = std::exchange(m_nameToSelect, QString());
    showNames(std::move(names));
    if (!name.isEmpty())
        selectName(name);
    emit namesLanded();
}

QString FileListBox::itemText(int index) const
{
    return m_model->names().value(index);
}

QStringList FileListBox::itemTexts() const
{
    return m_model->names();
}

QString FileListBox::filePath(int index) const
{
    if (index < 0 || index >= count())
        return {};
    // "/v" gives "/v/a.flv", while "/" gives "/a.flv".
    const QString separator = m_directory.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return m_directory + separator + itemText(index);
}

void FileListBox::setItemIndex(int index)
{
    selectionModel()->clear();
    const bool valid = index >= 0 && index < count();
    if (valid)
        selectRow(index);
    // Kept as a name, not a row, since rows can shift when the new names land.
    if (isReading())
        m_nameToSelect = valid ? itemText(index) : QString();
}

void FileListBox::chooseItem(int index)
{
    if (index < 0 || index >= count())
        return;
    setItemIndex(index);
    emit entryClicked();
}

void FileListBox::selectName(const QString& name)
{
    // A missing name gives -1, which clears the selection and the pending name too; that is why
    // the name is stored again afterwards.
    setItemIndex(int(m_model->names().lastIndexOf(name)));
    if (isReading())
        m_nameToSelect = name;
}

QString FileListBox::selectedFilePath() const
{
    return filePath(itemIndex());
}

int FileListBox::itemAtPos(const QPoint& pos) const
{
    const QModelIndex index = indexAt(viewport()->mapFrom(this, pos));
    return index.isValid() ? index.row() : -1;
}

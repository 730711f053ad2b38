/*
 * Lists a folder's FLV files without making the window wait for a large folder. setDirectory()
 * reads a first portion at once, and if that is not everything, a worker thread reads the rest and
 * posts the names back to land(). m_reading marks the read whose result is still wanted; replacing
 * or clearing it makes older results void. A selection made meanwhile is kept by name and applied
 * when the names land.
 */
#include "platform/filelistbox.h"

#include "platform/apperror.h"
#include "platform/filelistmodel.h"
#include "platform/folderitemdelegate.h"
#include "platform/folderlisting.h"

#include <utility>

// One background read: the flag asks the worker to stop, and the object's address tells land()
// which read a result belongs to.
struct FileListBox::Reading {
    std::atomic_bool stop {false};
};

FileListBox::FileListBox(QWidget* parent) : ClickListBox(parent), m_model(new FileListModel(this))
{
    setModel(m_model);
    setItemDelegate(new FolderItemDelegate(this));
    setUniformItemSizes(true);
    setIconSize(QSize(FolderItemDelegate::RowHeight, FolderItemDelegate::RowHeight));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With one thread, a new read starts only after the stopped one has ended.
    m_worker.setMaxThreadCount(1);
}

FileListBox::~FileListBox()
{
    stopReading();
    // The worker's task uses this object, so it must have ended before the members go.
    m_worker.waitForDone();
}

void FileListBox::setDirectory(const QString& folder)
{
    auto listing = std::make_unique<FolderListing>(folder, FolderListing::Kind::FlvFiles);
    if (m_reading && folder == m_directory) {
        // This folder's names are being read already, as fresh as another
        // read's would be: a move to a folder and the refresh it brings read
        // it once.
        setItemIndex(-1);
        return;
    }
    const bool readToEnd = listing->read(ReadAtOnceEntries);
    stopReading();
    m_nameToSelect.clear();
    if (readToEnd) {
        m_directory = folder;
        showNames(listing->sortedNames());
        return;
    }
    // Another folder's names must not stay on show under the new path. On a reread the old names
    // stay until the new ones land, and only the selection is cleared.
    if (folder != m_directory) {
        m_directory = folder;
        showNames({});
    } else {
        selectionModel()->clear();
    }
    readRest(std::move(listing));
}

void FileListBox::reread()
{
    setDirectory(m_directory);
}

void FileListBox::showNames(QStringList names)
{
    m_model->setNames(std::move(names));
}

void FileListBox::readRest(std::unique_ptr<FolderListing> listing)
{
    auto reading = std::make_shared<Reading>();
    m_reading = reading;
    std::shared_ptr<FolderListing> rest(std::move(listing));
    m_worker.start([this, reading, rest] {
        try {
            if (!rest->read(-1, &reading->stop))
                return;
        } catch (const AppError&) {
            // A folder that fails part-way (a failing disk) shows the names
            // that could be read; the handler that asked has long ended.
        }
        QStringList names = rest->sortedNames();
        if (reading->stop)
            return;
        QMetaObject::invokeMethod(
            this, [this, reading, names = std::move(names)]() mutable { land(reading.get(), std::move(names)); },
            Qt::QueuedConnection);
    });
    emit readingStarted();
}

void FileListBox::land(const Reading* reading, QStringList names)
{
    // A result may already be queued when its read is replaced. The queued call shares ownership
    // of its Reading, so a newer one cannot have the same address.
    if (reading != m_reading.get())
        return;
    // Cleared before selecting, so that setItemIndex() does not store the name for a later
    // landing.
    m_reading.reset();
    const QString name = std::exchange(m_nameToSelect, QString());
    showNames(std::move(names));
    if (!name.isEmpty())
        selectName(name);
    emit namesLanded();
}

void FileListBox::stopReading()
{
    if (m_reading)
        m_reading->stop = true;
    m_reading.reset();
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
    // The root folder already ends in a slash: "/" and "a.flv" give "/a.flv", not "//a.flv".
    const QString separator = m_directory.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return m_directory + separator + itemText(index);
}

void FileListBox::setItemIndex(int index)
{
    selectionModel()->clear();
    const bool valid = index >= 0 && index < count();
    if (valid)
        selectRow(index);
    if (m_reading)
        m_nameToSelect = valid ? itemText(index) : QString();
}

void FileListBox::selectName(const QString& name)
{
    // A name not in the list gives -1, which clears the selection.
    setItemIndex(int(m_model->names().lastIndexOf(name)));
    // Set after setItemIndex(), which has just emptied it if the name is not listed yet.
    if (m_reading)
        m_nameToSelect = name;
}

QString FileListBox::selectedFilePath() const
{
    return filePath(itemIndex());
}

int FileListBox::itemAtPos(const QPoint& pos) const
{
    // indexAt() expects the viewport's coordinates, while pos is in the widget's own.
    const QModelIndex index = indexAt(viewport()->mapFrom(this, pos));
    return index.isValid() ? index.row() : -1;
}

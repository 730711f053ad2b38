#pragma once

#include "platform/widgets/clicklistbox.h"
#include "platform/folders/backgroundlisting.h"

#include <QIcon>
#include <QPointer>
#include <QString>

class FileListBox;
class QStandardItem;
class QStandardItemModel;

// The folder pane's folder list: "/", each folder on the way down to the
// current folder, the current folder (selected), then its subfolders sorted
// ignoring letter case, hidden ones left out.
//
// The current folder is an absolute path without "/" at the end, except for
// "/" itself: "/home/ann/Videos". A file list and a drive box linked to it
// follow it.
class DirectoryListBox : public ClickListBox {
    Q_OBJECT

public:
    // Starts at the process's current folder.
    explicit DirectoryListBox(QWidget* parent = nullptr);

    const QString& directory() const { return m_directory; }

    // Makes text the current folder. Nothing happens when text is empty or
    // the very same text as directory(): "/v/" differs from "/v", so a folder
    // part always goes on. A text not starting with "/" is taken below the
    // current folder; "." and ".." are resolved by name. When the folder
    // cannot be read, this raises AppError "Cannot open folder <folder>:
    // <system reason>" and the list, file list and drive box stay as they
    // were. Otherwise the list is rebuilt, the drive box shows the folder's
    // drive, the file list reads the folder unless it already shows it, and
    // directoryChanged() is emitted, also when the folder is the same. A big
    // folder's subfolders are read on a worker thread and join the list when
    // read.
    void setDirectory(const QString& text);
    // A big folder's subfolders are still being read.
    bool isReading() const { return m_worker.isReading(); }
    // Blocks until the worker thread has no read left (see BackgroundListing).
    bool waitForThreadIdle(int msecs) { return m_worker.waitForThreadIdle(msecs); }

    // Links the file list, which at once shows the current folder.
    void setFileList(FileListBox* fileList);
    FileListBox* fileList() const;

    // An entry as shown (text and glyph); null for no entry.
    const QStandardItem* item(int index) const;
    // The folder an entry stands for; empty for no entry.
    QString itemFolder(int index) const;
    // Makes the selected entry's folder the current folder (see setDirectory).
    void openCurrent();

signals:
    void directoryChanged();

private:
    QString absoluteFolder(const QString& text) const;
    void rebuild(const QStringList& subfolders);

    QStandardItemModel* m_model;
    QString m_directory;
    // The row of m_directory itself.
    int m_directoryRow = 0;
    QPointer<FileListBox> m_fileList;
    QIcon m_openGlyph;
    QIcon m_closedGlyph;
    // Last, so that its read is stopped before the rest goes.
    BackgroundListing m_worker;
};

#pragma once

#include "platform/widgets/clicklistbox.h"
#include "platform/folders/backgroundlisting.h"

#include <QString>
#include <QStringList>

class FileListModel;

// The folder pane's file list: the FLV files (names ending in ".flv" in any
// letter case, hidden ones left out) of one folder, sorted ignoring case, one
// entry per file, at most one selected.
//
// A folder is always opened at once, so that one that cannot be read fails at
// once. A small folder is read and shown at once too; a big one is read to
// its end on a worker thread, and its names land a moment later, so that the
// window keeps answering. Meanwhile the list shows the names it had when the
// same folder is read again, and none for another folder.
class FileListBox : public ClickListBox {
    Q_OBJECT

public:
    explicit FileListBox(QWidget* parent = nullptr);

    // The folder shown, as it was given (no "/" at the end except for "/").
    const QString& directory() const { return m_directory; }
    // Reads and shows another folder; the selection is cleared. A folder that
    // cannot be opened raises AppError and leaves the list as it was. A
    // newer read wins over an older one still under way.
    void setDirectory(const QString& folder);
    // Reads the shown folder again, with the same rules. Asked while that
    // folder's names are still being read, it lets that read stand rather than
    // reading the folder twice.
    void reread();
    // A big folder's names are still being read.
    bool isReading() const { return m_worker.isReading(); }
    // Blocks until the worker thread has no read left (see BackgroundListing).
    bool waitForThreadIdle(int msecs) { return m_worker.waitForThreadIdle(msecs); }

    // The file name (no folder) of an entry, exactly as on disk.
    QString itemText(int index) const;
    QStringList itemTexts() const;
    // The folder, then "/" unless it ends with one, then the entry's name.
    QString filePath(int index) const;

    // Selects an entry, or clears the selection for -1.
    void setItemIndex(int index);
    // Selects an entry as a click or an arrow key does: entryClicked() fires.
    void chooseItem(int index);
    // Selects the entry whose name is exactly name, or none when there is no
    // such entry. While the names are still being read, the entry is selected
    // again when they land.
    void selectName(const QString& name);
    // The selected file's full path; empty when none is selected.
    QString selectedFilePath() const;

    // The entry at pos (this widget's coordinates), -1 where there is none.
    int itemAtPos(const QPoint& pos) const;

signals:
    // A big folder is being read to its end on the worker thread.
    void readingStarted();
    // The names of a folder read on the worker thread are shown.
    void namesLanded();

private:
    void showNames(QStringList names);
    void land(QStringList names);

    FileListModel* m_model;
    QString m_directory;
    // The name to select when the read under way lands.
    QString m_nameToSelect;
    // Last, so that it is gone (its read stopped and waited for) before the
    // rest of the list.
    BackgroundListing m_worker;
};

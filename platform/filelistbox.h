#pragma once

#include "platform/clicklistbox.h"

#include <QIcon>
#include <QString>
#include <QStringList>

// The folder pane's file list: the FLV files (names ending in ".flv" in any
// letter case, hidden ones left out) of one folder, sorted ignoring case, one
// entry per file, at most one selected.
class FileListBox : public ClickListBox {
    Q_OBJECT

public:
    explicit FileListBox(QWidget* parent = nullptr);

    // The folder shown, as it was given (no "/" at the end except for "/").
    const QString& directory() const { return m_directory; }
    // Reads and shows another folder; the selection is cleared. A folder that
    // cannot be read raises AppError and leaves the list as it was.
    void setDirectory(const QString& folder);
    // Reads the shown folder again, with the same rules.
    void reread();

    // The file name (no folder) of an entry, exactly as on disk.
    QString itemText(int index) const;
    QStringList itemTexts() const;
    // The folder, then "/" unless it ends with one, then the entry's name.
    QString filePath(int index) const;

    // Selects an entry, or clears the selection for -1.
    void setItemIndex(int index);
    // The selected file's full path; empty when none is selected.
    QString selectedFilePath() const;

    // The entry at pos (this widget's coordinates), -1 where there is none.
    int itemAtPos(const QPoint& pos) const;


private:
    void showNames(const QString& folder, const QStringList& names);

    QString m_directory;
    QIcon m_glyph;
};

#pragma once

#include <QIcon>
#include <QListWidget>
#include <QString>
#include <QStringList>

// The folder pane's file list: the FLV files (names ending in ".flv" in any
// letter case, hidden ones left out) of one folder, sorted ignoring case, one
// entry per file, at most one selected.
//
// Only the user fires entryClicked(): a left click on an entry, or a key that
// moves the selection to another entry (each entry reached by the arrow keys
// counts). Selecting from code never fires it.
class FileListBox : public QListWidget {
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

    // The selected entry, -1 when none.
    int itemIndex() const;
    // Selects an entry, or clears the selection for -1.
    void setItemIndex(int index);
    // The selected file's full path; empty when none is selected.
    QString selectedFilePath() const;

    // The entry at pos (this widget's coordinates), -1 where there is none.
    int itemAtPos(const QPoint& pos) const;

signals:
    void entryClicked();
    // Every mouse button pressed over the list, with the position in this
    // widget's coordinates. A right press leaves the selection to the
    // receiver.
    void mousePressed(Qt::MouseButton button, const QPoint& pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showNames(const QString& folder, const QStringList& names);

    QString m_directory;
    QIcon m_glyph;
};

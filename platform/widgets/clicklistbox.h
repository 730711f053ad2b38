#pragma once

#include <QListView>

// A list with at most one selected entry whose entryClicked() only the user
// fires: a left click on an entry, or a key that moves the selection to
// another entry (each entry reached by the arrow keys counts). Selecting from
// code never fires it.
class ClickListBox : public QListView {
    Q_OBJECT

public:
    explicit ClickListBox(QWidget* parent = nullptr);

    // The selected entry, -1 when none.
    int itemIndex() const;
    int count() const;
    // Where an entry shows, in the viewport's coordinates.
    QRect entryRect(int row) const;

signals:
    void entryClicked();
    // Every mouse button pressed over the list, with the position in this
    // widget's coordinates. Only a left press selects.
    void mousePressed(Qt::MouseButton button, const QPoint& pos);
    // The keyboard asks for the context menu (the Menu key, Shift+F10), which
    // opens at pos (this widget's coordinates): on the selected entry, or at
    // the top-left corner when none is selected.
    void menuKeyPressed(const QPoint& pos);

protected:
    // Makes row the current and only selected entry, shown, as the user's
    // selection would; selecting from code never fires entryClicked().
    void selectRow(int row);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPoint menuPosition() const;
};

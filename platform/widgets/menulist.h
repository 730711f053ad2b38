#pragma once

#include <QListView>
#include <QStringList>

class QMenu;
class QStringListModel;
class QWidgetAction;

// The tail of a menu that may hold very many entries: one entry per text,
// drawn as the menu draws its own entries, but laid out and painted only as
// far as it shows, so a menu of a hundred thousand entries fills and opens at
// once. It scrolls when the entries do not fit on the screen. Placed in its
// menu through a widget action (the menu's last), it takes the mouse and the
// keys while it is the menu's active entry. To assistive technology each
// entry is a menu item of its own, made only when asked for.
class MenuList : public QListView {
    Q_OBJECT

public:
    explicit MenuList(QMenu* menu);

    // Texts as the menu would take them for captions ("&&" for "&").
    void setTexts(const QStringList& texts);
    void appendText(const QString& text);
    int count() const;
    QString text(int row) const;
    // Where an entry shows, in this widget's coordinates.
    QRect entryRect(int row) const;
    // The menu's entry that holds this list, if it has been placed yet.
    QWidgetAction* holder() const;
    // Chooses an entry as a click on it does.
    void choose(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // An entry was chosen; the menu has closed already.
    void entryChosen(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Makes every list's entries menu items of their own to assistive
    // technology, each made only when asked for (menulistaccessible.cpp).
    static void makeAccessible();
    // Tells the menu, which keeps the entries' sizes it measured last.
    void sizeChanged();
    void leaveToMenu(bool upwards);

    QMenu* m_menu;
    QStringListModel* m_model;
    // The menu's last arrow key went up.
    bool m_enteredGoingUp = false;
};

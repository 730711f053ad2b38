/*
 * Makes a scrolling list view look and act like a run of ordinary menu entries inside a QMenu.
 * MenuItemOption() feeds both measuring and painting, so sizes match what the style draws. Changes
 * of text end in sizeChanged(), which gets the menu to lay itself out again. Arrow keys pass focus
 * between the two: eventFilter() notes the direction, focusInEvent() picks the entry to start at,
 * and leaveToMenu() hands focus back. Mouse and keyboard choices both end in choose().
 */
#include "platform/widgets/menulist.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyleOptionMenuItem>
#include <QStyledItemDelegate>
#include <QWidgetAction>

#include <algorithm>
#include <utility>

namespace {

// How many entries, spread over the list, are measured for its width; the
// rest are elided to it where longer. Measuring every text made long lists
// open slowly.
constexpr int MeasuredEntries = 300;

// Describes a plain entry with no room for icon, check mark or shortcut. The font metrics are set
// along with the font, because callers measure through them and would otherwise get widths for
// another font.
QStyleOptionMenuItem MenuItemOption(const QMenu* menu, const QString& text)
{
    QStyleOptionMenuItem option;
    option.initFrom(menu);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = QStyleOptionMenuItem::NotCheckable;
    option.text = text;
    option.maxIconWidth = 0;
    option.reservedShortcutWidth = 0;
    option.menuRect = menu->rect();
    option.state |= QStyle::State_Enabled;
    option.palette = menu->palette();
    option.font = menu->font();
    option.fontMetrics = QFontMetrics(menu->font());
    return option;
}

int MenuEntryHeight(const QMenu* menu)
{
    // A fixed sample with a capital and a descender makes the height independent of the entries,
    // as the list's uniform item sizes require.
    const QStyleOptionMenuItem option = MenuItemOption(menu, QStringLiteral("Xg"));
    const QSize text = option.fontMetrics.size(Qt::TextShowMnemonic, option.text);
    return menu->style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, menu).height();
}

// Draws each entry as the menu's style draws a menu entry.
class MenuEntryDelegate : public QStyledItemDelegate {
public:
    MenuEntryDelegate(QMenu* menu, QObject* parent) : QStyledItemDelegate(parent), m_menu(menu) {}

    QSize sizeHint(const QStyleOptionViewItem& item, const QModelIndex& /*index*/) const override
    {
        return {item.rect.width(), MenuEntryHeight(m_menu)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& item, const QModelIndex& index) const override
    {
        QStyleOptionMenuItem option = MenuItemOption(m_menu, index.data().toString());
        option.rect = item.rect;
        option.menuRect = item.rect;
        // Too long for the list: the middle gives way, the file name stays.
        const int room = item.rect.width() - 2 * m_menu->style()->pixelMetric(QStyle::PM_MenuHMargin) - 40;
        // At most 400 characters are measured, which limits the cost for a huge text; the cutting
        // itself works on the whole text.
        if (option.fontMetrics.horizontalAdvance(option.text.left(400)) > room)
            option.text = option.fontMetrics.elidedText(option.text, Qt::ElideMiddle, room, Qt::TextShowMnemonic);
        if (item.state & QStyle::State_Selected)
            option.state |= QStyle::State_Selected;
        m_menu->style()->drawControl(QStyle::CE_MenuItem, &option, painter, m_menu);
    }

private:
    QMenu* m_menu;
};

} // namespace

MenuList::MenuList(QMenu* menu) : QListView(menu), m_menu(menu), m_model(new QStringListModel(this))
{
    makeAccessible();
    setModel(m_model);
    setItemDelegate(new MenuEntryDelegate(menu, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Without tracking, moves would arrive only while a button is held, and the highlight would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Lets the menu's own background show through behind the entries.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Which way the menu's keys went before they reached the list.
    menu->installEventFilter(this);
    // Every opening starts at the top with nothing highlighted, whatever was left from the last
    // one.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        clearSelection();
        scrollToTop();
    });
}

void MenuList::setTexts(const QStringList& texts)
{
    m_model->setStringList(texts);
    sizeChanged();
}

void MenuList::appendText(const QString& text)
{
    // The count before the insertion is the new row's index.
    const int row = m_model->rowCount();
    m_model->insertRows(row, 1);
    m_model->setData(m_model->index(row), text);
    sizeChanged();
}

void MenuList::sizeChanged()
{
    updateGeometry();
    // A menu lays out its entries again only when one of them changes; a
    // new size hint of ours it would not read before the next change, however
    // often it opens.
    QWidgetAction* entry = holder();
    // Until an action of the menu holds this list, there is no layout to renew.
    if (!entry)
        return;
    // sendEvent() delivers before it returns, so the event can live on the stack.
    QActionEvent changed(QEvent::ActionChanged, entry);
    QCoreApplication::sendEvent(m_menu, &changed);
}

QWidgetAction* MenuList::holder() const
{
    for (QAction* action : m_menu->actions()) {
        auto* widgetAction = qobject_cast<QWidgetAction*>(action);
        if (widgetAction && widgetAction->defaultWidget() == this)
            return widgetAction;
    }
    return nullptr;
}

int MenuList::count() const
{
    return m_model->rowCount();
}

QString MenuList::text(int row) const
{
    return m_model->index(row).data().toString();
}

QRect MenuList::entryRect(int row) const
{
    // visualRect() answers in viewport coordinates, while callers get the list's own.
    const QRect rect = visualRect(m_model->index(row));
    return QRect(viewport()->mapTo(this, rect.topLeft()), rect.size());
}

QSize MenuList::sizeHint() const
{
    const int rows = count();
    const QRect screen = (m_menu->screen() ? m_menu->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    int width = 0;
    // Below 600 entries the stride is 1 and every one is measured. The starting row is chosen so
    // that the last entry, where appendText() adds, is always among them: 700 rows give stride 2
    // and start 699 % 2 = 1, so rows 1, 3, ... 699 are measured.
    const int stride = std::max(1, rows / MeasuredEntries);
    for (int row = rows > 0 ? (rows - 1) % stride : 0; row < rows; row += stride) {
        const QStyleOptionMenuItem option = MenuItemOption(m_menu, text(row));
        const QSize size = option.fontMetrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, option.text.left(400));
        width = std::max(width, m_menu->style()->sizeFromContents(QStyle::CT_MenuItem, &option, size, m_menu).width());
    }
    // The list takes up to three quarters of the screen's height: 1080 pixels with entries of 20
    // give 810 / 20 = 40 rows. At least one row is allowed however tall an entry is, and an empty
    // list gets height 0.
    const int height = MenuEntryHeight(m_menu);
    // Room for the menu's fixed entries above; the rest scrolls.
    const int shown = std::min(rows, std::max(1, (screen.height() * 3 / 4) / std::max(1, height)));
    // The scroll bar takes its width from the entries, so it is added when not all rows fit.
    const int scrollBar = rows > shown ? verticalScrollBar()->sizeHint().width() : 0;
    return {std::min(width + scrollBar, screen.width() * 3 / 4), shown * height};
}

void MenuList::keyPressEvent(QKeyEvent* event)
{
    // The current index survives clearSelection(), so it counts only while it is also selected;
    // otherwise row is -1 and Enter chooses nothing.
    const int row = currentIndex().isValid() && selectionModel()->isSelected(currentIndex()) ? currentIndex().row() : -1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (row >= 0)
            choose(row);
        event->accept();
        return;
    case Qt::Key_Up:
        // Also true with nothing highlighted (-1), so Up then goes straight back to the menu.
        if (row <= 0) {
            leaveToMenu(true);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        // In an empty list both sides are -1, so Down leaves as well.
        if (row == count() - 1) {
            leaveToMenu(false);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        // Left, Right, Escape and the rest are the menu's.
        event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
    // Makes the highlight follow wherever the base class moved the current entry.
    const QModelIndex current = currentIndex();
    if (current.isValid())
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
}

bool MenuList::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the key goes on to the menu. The filter runs before the menu handles the key,
    // so the direction is known by the time focus arrives here.
    if (watched == m_menu && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            m_enteredGoingUp = key == Qt::Key_Up;
    }
    return QListView::eventFilter(watched, event);
}

void MenuList::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Reached from the keyboard: going down, the first entry; going up (the
    // menu wraps round from its top), the last.
    if (count() > 0 && event->reason() != Qt::MouseFocusReason && !selectionModel()->hasSelection()) {
        // Focus gained by mouse is left out above, since the pointer picks the entry itself, and
        // an existing selection is kept.
        const QModelIndex entry = m_model->index(m_enteredGoingUp ? count() - 1 : 0);
        setCurrentIndex(entry);
        selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect);
        scrollTo(entry);
    }
}

void MenuList::leaveToMenu(bool upwards)
{
    // Otherwise an entry here would stay highlighted beside the menu's active one.
    clearSelection();
    const QList<QAction*> actions = m_menu->actions();
    // Up from the first entry: the last of the menu's own entries that can
    // be chosen; down from the last: the menu's first (it wraps).
    auto choosable = [this](QAction* action) {
        // The list's own action is passed over, or the search could lead straight back here.
        const auto* holder = qobject_cast<QWidgetAction*>(action);
        return !action->isSeparator() && action->isEnabled() && action->isVisible()
            && !(holder && holder->defaultWidget() == this);
    };
    QAction* next = nullptr;
    if (upwards) {
        const auto found = std::find_if(actions.crbegin(), actions.crend(), choosable);
        next = found != actions.crend() ? *found : nullptr;
    } else {
        const auto found = std::find_if(actions.cbegin(), actions.cend(), choosable);
        next = found != actions.cend() ? *found : nullptr;
    }
    // The menu takes the focus even when it has no entry to activate.
    m_menu->setFocus();
    if (next)
        m_menu->setActiveAction(next);
}

void MenuList::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex entry = indexAt(event->position().toPoint());
    // Over empty space the last highlight stays.
    if (entry.isValid()) {
        setCurrentIndex(entry);
        selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect);
    }
    event->accept();
}

void MenuList::mousePressEvent(QMouseEvent* event)
{
    // A press is only swallowed, which keeps the view's own press handling out; the choice is made
    // on release.
    event->accept();
}

void MenuList::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex entry = indexAt(event->position().toPoint());
    // Any release over an entry counts, so a press begun elsewhere and dragged here chooses it, as
    // in a menu.
    if (entry.isValid() && event->button() == Qt::LeftButton)
        choose(entry.row());
    event->accept();
}

void MenuList::leaveEvent(QEvent* event)
{
    // With keyboard focus the highlight marks where the arrow keys stand, so it outlasts the
    // pointer.
    if (!hasFocus())
        clearSelection();
    QListView::leaveEvent(event);
}

// Callers pass only rows of existing entries; nothing is checked here.
void MenuList::choose(int row)
{
    // Closed first, as a menu closes before its entry's handler runs.
    m_menu->hide();
    emit entryChosen(row);
}

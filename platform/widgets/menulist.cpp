#include "platform/widgets/menulist.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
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
        if (option.fontMetrics.horizontalAdvance(option.text.left(400)) > room)
            option.text = option.fontMetrics.elidedText(option.text, Qt::ElideMiddle, room, Qt::TextShowMnemonic);
        if (item.state & QStyle::State_Selected)
            option.state |= QStyle::State_Selected;
        m_menu->style()->drawControl(QStyle::CE_MenuItem, &option, painter, m_menu);
    }

private:
    QMenu* m_menu;
};

// What is read out for an entry: its text as the menu shows it, "&&" as "&"
// and no mnemonic marker.
QString SpokenText(const QString& caption)
{
    QString spoken;
    spoken.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            spoken += caption[i];
        else if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
            spoken += caption[++i];
    }
    return spoken;
}

QAccessibleInterface* EntriesParent(MenuList* list);

// One entry, made when assistive technology first asks for it, so a list of
// a hundred thousand costs nothing until then. It stands for a row, not a
// text: a row past the end is no longer valid.
class MenuListEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuListEntryAccessible(MenuList* list, int row) : m_list(list), m_row(row) {}

    MenuList* list() const { return m_list; }
    int row() const { return m_row; }

    bool isValid() const override { return m_list && m_row < m_list->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return m_list ? EntriesParent(m_list) : nullptr; }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
    QAccessible::Role role() const override { return QAccessible::MenuItem; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? SpokenText(m_list->text(m_row)) : QString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect entry = m_list->entryRect(m_row);
        return {m_list->mapToGlobal(entry.topLeft()), entry.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        const QModelIndex index = m_list->model()->index(m_row, 0);
        state.selected = m_list->selectionModel()->isSelected(index);
        state.focused = state.selected && m_list->hasFocus() && m_list->currentIndex() == index;
        state.disabled = !m_list->isEnabled();
        if (!m_list->isVisible())
            state.invisible = true;
        else if (!m_list->rect().intersects(m_list->entryRect(m_row)))
            state.offscreen = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString& /*actionName*/) const override { return {}; }

    void doAction(const QString& actionName) override
    {
        if (actionName != pressAction() || !isValid() || !m_list->isEnabled())
            return;
        // Later, from the event loop: what the entry starts may ask a question,
        // and the assistive technology waits for this call to return.
        QMetaObject::invokeMethod(
            m_list,
            [list = m_list, row = m_row] {
                if (list && row < list->count())
                    list->choose(row);
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<MenuList> m_list;
    int m_row;
};

// The list as a whole: its entries are its children, made as they are asked
// for and forgotten when the texts are replaced.
class MenuListAccessible : public QAccessibleWidget {
public:
    explicit MenuListAccessible(MenuList* list) : QAccessibleWidget(list, QAccessible::List)
    {
        m_replaced = QObject::connect(list->model(), &QAbstractItemModel::modelReset, list, [this] { forgetEntries(); });
        m_removed = QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, list, [this] { forgetEntries(); });
    }

    ~MenuListAccessible() override
    {
        QObject::disconnect(m_replaced);
        QObject::disconnect(m_removed);
        forgetEntries();
    }

    MenuList* list() const { return static_cast<MenuList*>(widget()); }

    int childCount() const override { return list()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= list()->count())
            return nullptr;
        if (const auto known = m_entries.constFind(index); known != m_entries.cend())
            return QAccessible::accessibleInterface(*known);
        auto* entry = new MenuListEntryAccessible(list(), index);
        m_entries.insert(index, QAccessible::registerAccessibleInterface(entry));
        return entry;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* entry = dynamic_cast<const MenuListEntryAccessible*>(child);
        return entry && entry->list() == list() && entry->isValid() ? entry->row() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = list()->currentIndex();
        if (list()->hasFocus() && current.isValid() && list()->selectionModel()->isSelected(current))
            return child(current.row());
        return QAccessibleWidget::focusChild();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // No entries: nothing to read out.
        if (list()->count() == 0)
            state.invisible = true;
        return state;
    }

private:
    void forgetEntries()
    {
        const QHash<int, QAccessible::Id> entries = std::exchange(m_entries, {});
        for (const QAccessible::Id id : entries)
            QAccessible::deleteAccessibleInterface(id);
    }

    mutable QHash<int, QAccessible::Id> m_entries;
    QMetaObject::Connection m_replaced;
    QMetaObject::Connection m_removed;
};

// The menu's entry that holds the list: a menu asks its entries, not its
// child widgets, so this is where the list shows among the menu's items.
class MenuListHolderAccessible : public QAccessibleObject {
public:
    MenuListHolderAccessible(QWidgetAction* holder, MenuList* list) : QAccessibleObject(holder), m_list(list) {}

    bool isValid() const override { return QAccessibleObject::isValid() && m_list; }
    QAccessible::Role role() const override { return QAccessible::List; }
    QWindow* window() const override { return m_list ? listInterface()->window() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list->parentWidget()) : nullptr;
    }
    int childCount() const override { return m_list ? listInterface()->childCount() : 0; }
    QAccessibleInterface* child(int index) const override { return m_list ? listInterface()->child(index) : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return m_list ? listInterface()->indexOfChild(child) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override { return m_list ? listInterface()->childAt(x, y) : nullptr; }
    QAccessibleInterface* focusChild() const override { return m_list ? listInterface()->focusChild() : nullptr; }
    QString text(QAccessible::Text t) const override { return m_list ? listInterface()->text(t) : QString(); }
    QRect rect() const override { return m_list ? listInterface()->rect() : QRect(); }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state = listInterface()->state();
        if (!static_cast<QAction*>(object())->isVisible())
            state.invisible = true;
        return state;
    }

private:
    QAccessibleInterface* listInterface() const { return QAccessible::queryAccessibleInterface(m_list); }

    QPointer<MenuList> m_list;
};

// Entries belong to the menu's entry that holds the list, which is where a
// reader walking the menu finds them; before the list is placed, to the list.
QAccessibleInterface* EntriesParent(MenuList* list)
{
    if (QWidgetAction* holder = list->holder()) {
        QAccessibleInterface* placed = QAccessible::queryAccessibleInterface(holder);
        if (dynamic_cast<MenuListHolderAccessible*>(placed))
            return placed;
    }
    return QAccessible::queryAccessibleInterface(list);
}

QAccessibleInterface* MenuListAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("MenuList"))
        return new MenuListAccessible(static_cast<MenuList*>(object));
    if (className == QLatin1String("QWidgetAction")) {
        auto* holder = static_cast<QWidgetAction*>(object);
        if (auto* list = qobject_cast<MenuList*>(holder->defaultWidget()))
            return new MenuListHolderAccessible(holder, list);
    }
    return nullptr;
}

void MakeEntriesAccessible()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(MenuListAccessibleFactory);
    installed = true;
}

} // namespace

MenuList::MenuList(QMenu* menu) : QListView(menu), m_menu(menu), m_model(new QStringListModel(this))
{
    MakeEntriesAccessible();
    setModel(m_model);
    setItemDelegate(new MenuEntryDelegate(menu, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Which way the menu's keys went before they reached the list.
    menu->installEventFilter(this);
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
    if (!entry)
        return;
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
    const QRect rect = visualRect(m_model->index(row));
    return QRect(viewport()->mapTo(this, rect.topLeft()), rect.size());
}

QSize MenuList::sizeHint() const
{
    const int rows = count();
    const QRect screen = (m_menu->screen() ? m_menu->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    int width = 0;
    const int stride = std::max(1, rows / MeasuredEntries);
    for (int row = rows > 0 ? (rows - 1) % stride : 0; row < rows; row += stride) {
        const QStyleOptionMenuItem option = MenuItemOption(m_menu, text(row));
        const QSize size = option.fontMetrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, option.text.left(400));
        width = std::max(width, m_menu->style()->sizeFromContents(QStyle::CT_MenuItem, &option, size, m_menu).width());
    }
    const int height = MenuEntryHeight(m_menu);
    // Room for the menu's fixed entries above; the rest scrolls.
    const int shown = std::min(rows, std::max(1, (screen.height() * 3 / 4) / std::max(1, height)));
    const int scrollBar = rows > shown ? verticalScrollBar()->sizeHint().width() : 0;
    return {std::min(width + scrollBar, screen.width() * 3 / 4), shown * height};
}

void MenuList::keyPressEvent(QKeyEvent* event)
{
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
        if (row <= 0) {
            leaveToMenu(true);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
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
    const QModelIndex current = currentIndex();
    if (current.isValid())
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
}

bool MenuList::eventFilter(QObject* watched, QEvent* event)
{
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
        const QModelIndex entry = m_model->index(m_enteredGoingUp ? count() - 1 : 0);
        setCurrentIndex(entry);
        selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect);
        scrollTo(entry);
    }
}

void MenuList::leaveToMenu(bool upwards)
{
    clearSelection();
    const QList<QAction*> actions = m_menu->actions();
    // Up from the first entry: the last of the menu's own entries that can
    // be chosen; down from the last: the menu's first (it wraps).
    auto choosable = [this](QAction* action) {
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
    m_menu->setFocus();
    if (next)
        m_menu->setActiveAction(next);
}

void MenuList::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex entry = indexAt(event->position().toPoint());
    if (entry.isValid()) {
        setCurrentIndex(entry);
        selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect);
    }
    event->accept();
}

void MenuList::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void MenuList::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex entry = indexAt(event->position().toPoint());
    if (entry.isValid() && event->button() == Qt::LeftButton)
        choose(entry.row());
    event->accept();
}

void MenuList::leaveEvent(QEvent* event)
{
    if (!hasFocus())
        clearSelection();
    QListView::leaveEvent(event);
}

void MenuList::choose(int row)
{
    // Closed first, as a menu closes before its entry's handler runs.
    m_menu->hide();
    emit entryChosen(row);
}

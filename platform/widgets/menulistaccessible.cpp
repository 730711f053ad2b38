// MenuList to assistive technology: each entry a menu item of its own, made
// only when asked for, belonging to the menu's entry that holds the list.

#include "platform/widgets/menulist.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QWidgetAction>

namespace {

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

} // namespace

void MenuList::makeAccessible()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(MenuListAccessibleFactory);
    installed = true;
}

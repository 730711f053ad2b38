/*
 * Drives a MenuList placed inside a real QMenu and checks its entries by keyboard, by mouse, by
 * geometry and drawn pixels, and through the accessibility interfaces. Before each test init
 * builds the same menu: two plain actions, a separator and, last, a widget action holding the list
 * with three texts. Tests refill the list where they need other entries, open the menu with
 * openMenu, and compare the list with the menu's own entries or with the texts put in. Choosing an
 * entry is watched through the entryChosen signal, which must come after the menu has closed.
 */
#include "platform/widgets/menulist.h"
#include "support/windowleakcheck.h"

#include <QAccessible>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWidgetAction>
#include <QtTest>

// The long tail of a menu: every entry kept in order, shown as the menu's own
// entries are, reached with the mouse and the menu's arrow keys.
class TestMenuList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keys_data();
    void keys();
    void mouseChoosesTheEntryUnderIt();
    void hundredThousandEntriesKeptAndMenuFitsTheScreen();
    void entriesAsHighAsTheMenusOwn();
    void changedEntriesShowInFullAtTheNextOpening_data();
    void changedEntriesShowInFullAtTheNextOpening();
    void readAsMenuItems_data();
    void readAsMenuItems();
    void accessibleActionChooses_data();
    void accessibleActionChooses();
    void noEntriesNothingToRead_data();
    void noEntriesNothingToRead();
    void replacedTextsReadAfresh();
    void hundredThousandEntriesMadeOnlyWhenAsked();

private:
    void openMenu();
    // QAccessible keeps the interface and owns it, so no test deletes what this returns.
    QAccessibleInterface* listInterface() const { return QAccessible::queryAccessibleInterface(m_list); }
    // The list as a reader walking the menu finds it: the menu's last item.
    QAccessibleInterface* listInMenu() const
    {
        // The last child is the list's holder because init adds it after everything else; an
        // action added behind it would break this lookup.
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(m_menu.get());
        return menu->child(menu->childCount() - 1);
    }

    std::unique_ptr<QMenu> m_menu;
    // These three pointers belong to the menu and are set anew by each init. They must not be used
    // once cleanup has reset m_menu.
    QAction* m_first = nullptr;
    QAction* m_second = nullptr;
    MenuList* m_list = nullptr;
    WindowLeakCheck m_windows;
};

void TestMenuList::init()
{
    m_windows.start();
    m_menu = std::make_unique<QMenu>();
    m_first = m_menu->addAction("First");
    m_second = m_menu->addAction("Second");
    // The arrow keys pass over the separator, so one Down from "Second" reaches row 0 of the list.
    m_menu->addSeparator();
    m_list = new MenuList(m_menu.get());
    auto* holder = new QWidgetAction(m_menu.get());
    // The widget action takes over the list, and the menu then shows it as one of its entries.
    holder->setDefaultWidget(m_list);
    m_menu->addAction(holder);
    m_list->setTexts({"one", "two", "three"});
}

void TestMenuList::cleanup()
{
    // The menu is a window itself, so it has to be gone before the check for leftover windows.
    m_menu.reset();
    QVERIFY(m_windows.noneLeft());
}

void TestMenuList::openMenu()
{
    // popup() returns at once, unlike exec(), so the test can go on to send keys and clicks to the
    // open menu.
    m_menu->popup(QPoint(20, 20));
    QVERIFY(QTest::qWaitForWindowExposed(m_menu.get()));
}

void TestMenuList::keys_data()
{
    // Keys pressed from a menu just opened, none of its entries active; then
    // where the highlight is: a menu entry's text, or "row N" of the list.
    QTest::addColumn<bool>("firstEnabled");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("active");

    using K = QList<int>;
    // The first Down makes "First" active, the second "Second", and the third enters the list at
    // row 0.
    QTest::newRow("down into the list") << true << K{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "row 0";
    QTest::newRow("down through the list") << true << K{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}
                                           << "row 2";
    // Six presses go through First, Second, row 0, row 1 and row 2, then from the end of the list
    // back to the top of the menu.
    QTest::newRow("down past the list wraps") << true << K{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                                                           Qt::Key_Down, Qt::Key_Down}
                                              << "First";
    // Down reaches "First"; Up from there wraps into the list at its last row, not its first.
    QTest::newRow("up from the top wraps to the last entry") << true << K{Qt::Key_Down, Qt::Key_Up} << "row 2";
    QTest::newRow("up out of the list") << true << K{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << "Second";
    // With "First" disabled, the first Down lands on "Second". Up then finds no enabled entry
    // above and wraps to row 2.
    QTest::newRow("disabled first entry: up wraps") << false << K{Qt::Key_Down, Qt::Key_Up} << "row 2";
    // The presses go through Second, row 0, row 1 and row 2; the wrap then skips the disabled
    // "First" and ends on "Second".
    QTest::newRow("disabled first entry: down from the list") << false
                                                              << K{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}
                                                              << "Second";
}

void TestMenuList::keys()
{
    QFETCH(bool, firstEnabled);
    QFETCH(QList<int>, keys);
    QFETCH(QString, active);
    m_first->setEnabled(firstEnabled);
    openMenu();
    for (int key : keys) {
        // Asked again for each key, since a key can move the focus between the menu and the list.
        // While no widget has the focus, the menu gets the key.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_menu.get();
        QTest::keyClick(target, Qt::Key(key));
    }
    QString shown;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    // A selected row counts only while the list has the focus, so a selection left behind after
    // moving back to the menu would not be taken for the highlight.
    if (m_list->hasFocus() && !selected.isEmpty())
        shown = "row " + QString::number(selected.first().row());
    else if (m_menu->activeAction())
        shown = m_menu->activeAction()->text();
    QCOMPARE(shown, active);

    // A reader hears the highlighted entry.
    QAccessibleInterface* focused = listInterface()->focusChild();
    if (active.startsWith("row")) {
        QVERIFY(focused);
        // mid(4) drops "row " from the expected value, so "row 2" gives 2.
        QCOMPARE(focused->text(QAccessible::Name), m_list->text(active.mid(4).toInt()));
        QVERIFY(focused->state().focused);
    }

    // Return chooses what is highlighted; the menu closes first.
    if (!active.startsWith("row"))
        return;
    QSignalSpy chosen(m_list, &MenuList::entryChosen);
    bool closedFirst = false;
    // Visibility is read inside the slot, at the moment of the signal. Read after the key click,
    // it could not tell whether the menu closed before or after the choice.
    connect(m_list, &MenuList::entryChosen, this, [&] { closedFirst = !m_menu->isVisible(); });
    QTest::keyClick(m_list, Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toInt(), active.mid(4).toInt());
    QVERIFY(closedFirst);
}

void TestMenuList::mouseChoosesTheEntryUnderIt()
{
    openMenu();
    QSignalSpy chosen(m_list, &MenuList::entryChosen);
    // entryRect() is in the list's coordinates while the mouse events go to its viewport, so the
    // point has to be mapped from one to the other.
    const QPoint at = m_list->viewport()->mapFrom(m_list, m_list->entryRect(1).center());
    QTest::mouseMove(m_list->viewport(), at);
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toInt(), 1);
    QVERIFY(!m_menu->isVisible());
}

void TestMenuList::hundredThousandEntriesKeptAndMenuFitsTheScreen()
{
    QStringList texts;
    for (int i = 0; i < 100000; ++i)
        texts.append(QStringLiteral("/home/ann/Videos/clip %1.flv").arg(i));
    // A name of over 2000 characters would need far more than the screen's width, so the width
    // limit is put to the test along with the height limit.
    texts.append("/home/ann/" + QString(2000, QLatin1Char('v')) + "/last.flv");
    m_list->setTexts(texts);
    m_list->appendText("appended");
    // 100000 numbered texts, the long one and the appended one make 100002, so the last valid row
    // is 100001.
    QCOMPARE(m_list->count(), 100002);
    // Both ends and one row in the middle of the numbered texts stand for the rest.
    for (int i : {0, 1, 54321, 99999})
        QCOMPARE(m_list->text(i), texts[i]);
    QCOMPARE(m_list->text(100000), texts.last());
    QCOMPARE(m_list->text(100001), QStringLiteral("appended"));

    openMenu();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(m_menu->height() <= screen.height() && m_menu->width() <= screen.width(),
             qPrintable(QStringLiteral("menu %1x%2").arg(m_menu->width()).arg(m_menu->height())));
    // The last entry can be reached and shows within the menu.
    m_list->scrollToBottom();
    // Asked for only after scrolling, because the test needs the row's place as it shows now.
    const QRect last = m_list->entryRect(100001);
    QVERIFY(m_list->rect().contains(last.center()));
}

void TestMenuList::entriesAsHighAsTheMenusOwn()
{
    openMenu();
    QCOMPARE(m_list->entryRect(0).height(), m_menu->actionGeometry(m_second).height());
    // QRect::bottom() is the last pixel row inside the rectangle, so the next row starts at
    // bottom() + 1 when there is neither gap nor overlap.
    QCOMPARE(m_list->entryRect(1).top(), m_list->entryRect(0).bottom() + 1);
    // Text starts where the menu's own entries' text starts.
    QCOMPARE(m_list->mapTo(m_menu.get(), m_list->entryRect(0).topLeft()).x(), m_menu->actionGeometry(m_second).x());
}

void TestMenuList::changedEntriesShowInFullAtTheNextOpening_data()
{
    // The entries the list holds when the menu has been open once, and those
    // it holds at the next opening; "+" appends each text after the first.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    const QStringList three{"one", "two", "three"};
    // Longer than the first texts, so the menu has to grow in width and not just in height.
    const QString longer = "/home/ann/Videos/a much longer name than any entry before.flv";
    QTest::newRow("appended") << three << QStringList{"+", "four", "five", "six"};
    QTest::newRow("appended a longer one") << three << QStringList{"+", longer};
    QTest::newRow("replaced by more") << three << QStringList{"a", "b", "c", "d", "e", longer};
    // The other direction: the menu must shrink, or empty space would stay below the one remaining
    // row.
    QTest::newRow("replaced by fewer") << three << QStringList{"only"};
    // The first opening happens with no entries at all, so there is no earlier row height or width
    // to build on.
    QTest::newRow("first ones after none") << QStringList{} << QStringList{"+", "one", longer};
}

void TestMenuList::changedEntriesShowInFullAtTheNextOpening()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    m_list->setTexts(before);
    // This first opening makes the menu lay itself out for the old entries. A size kept from here
    // would show up as a wrong one at the second opening.
    openMenu();
    m_menu->hide();

    QStringList expected = before;
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    if (after.value(0) == "+") {
        for (const QString& text : after.mid(1))
            m_list->appendText(text);
        // mid(1) leaves out the "+" marker: three old texts and "+", "four", "five", "six" make
        // six expected entries.
        expected += after.mid(1);
    } else {
        m_list->setTexts(after);
        expected = after;
    }
    openMenu();

    // Every entry shows, one row each, inside the menu, with nothing to
    // scroll and nothing cut short.
    const int rowHeight = m_menu->actionGeometry(m_second).height();
    // The list's rectangle in the menu's coordinates, so that it can be compared with the menu's
    // own.
    const QRect listInMenu(m_list->mapTo(m_menu.get(), QPoint(0, 0)), m_list->size());
    QVERIFY2(m_menu->rect().contains(listInMenu),
             qPrintable(QStringLiteral("list at %1,%2 %3x%4 in a menu of %5x%6")
                            .arg(listInMenu.x()).arg(listInMenu.y()).arg(listInMenu.width())
                            .arg(listInMenu.height()).arg(m_menu->width()).arg(m_menu->height())));
    // An exact match: six entries take six row heights, with no frame or margin added around them.
    QCOMPARE(m_list->height(), int(expected.size()) * rowHeight);
    QCOMPARE(m_list->size(), m_list->sizeHint());
    QVERIFY(!m_list->verticalScrollBar()->isVisible());
    for (int row = 0; row < expected.size(); ++row) {
        QCOMPARE(m_list->text(row), expected[row]);
        QVERIFY2(m_list->rect().contains(m_list->entryRect(row)), qPrintable(QString::number(row)));
    }

    // What is drawn: the last entry's text ends inside the menu, short of
    // its right edge, and no row is drawn below it.
    const QImage shown = m_menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect last(m_list->mapTo(m_menu.get(), m_list->entryRect(expected.size() - 1).topLeft()),
                     m_list->entryRect(expected.size() - 1).size());
    const QFontMetrics metrics(m_menu->font());
    const int textWidth = metrics.horizontalAdvance(expected.last());
    // The background colour is sampled 2 pixels inside the row's left edge at half its height, a
    // spot that has to stay free of text.
    const QRgb background = shown.pixel(last.left() + 2, last.center().y());
    // Stays -1 when no pixel of the row differs from the background, which then fails the width
    // check below.
    int inkRight = -1;
    // Columns run from left to right, so the last assignment leaves the rightmost one with ink.
    // The outermost pixels on both sides are left out.
    for (int x = last.left() + 2; x < last.right() - 2; ++x) {
        for (int y = last.top(); y <= last.bottom(); ++y) {
            if (shown.pixel(x, y) != background)
                inkRight = x;
        }
    }
    // The ink may end a little short of the font's advance width, so nine tenths are enough: a
    // text 300 pixels wide must reach at least 270. The distance is taken from the row's edge and
    // so includes the text's indent.
    QVERIFY2(inkRight - last.left() >= textWidth * 9 / 10,
             qPrintable(QStringLiteral("the last entry's text ends at %1, %2 px into a row of %3; its text needs %4")
                            .arg(inkRight).arg(inkRight - last.left()).arg(last.width()).arg(textWidth)));
    // Less than one row's height may remain under the list, which leaves room for the menu's
    // margin but not for a stale empty row.
    QVERIFY2(m_menu->height() - listInMenu.bottom() < rowHeight,
             qPrintable(QStringLiteral("the menu goes on %1 px below the list")
                            .arg(m_menu->height() - listInMenu.bottom())));
}

void TestMenuList::readAsMenuItems_data()
{
    // The texts as the menu takes them, and what a reader says for each.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("plain") << QStringList{"one", "two", "three"} << QStringList{"one", "two", "three"};
    // Each pair gives one ampersand: "&&&&" reads as "&&", and a pair at the end of the text is
    // handled as well.
    QTest::newRow("doubled ampersands read as one")
        << QStringList{"/v/Tom && Jerry.flv", "&&&&", "a&&"} << QStringList{"/v/Tom & Jerry.flv", "&&", "a&"};
    // A single ampersand is dropped, even at the end of a text where no letter follows it.
    QTest::newRow("a mnemonic marker is not read") << QStringList{"&Save", "x&"} << QStringList{"Save", "x"};
    // A blank entry is still an entry: the list must report one child with an empty name, unlike a
    // list without entries.
    QTest::newRow("one entry, blank text") << QStringList{""} << QStringList{""};
}

void TestMenuList::readAsMenuItems()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, names);
    m_list->setTexts(texts);
    openMenu();

    // From the list itself and from the menu, the same entries.
    QAccessibleInterface* own = listInterface();
    QAccessibleInterface* inMenu = listInMenu();
    QVERIFY(own && inMenu);
    // The menu's child stands for the action holding the list, while the other interface was asked
    // for through the list widget. Both have to lead to the same entries.
    QCOMPARE(inMenu->object(), m_list->holder());
    QCOMPARE(inMenu->parent(), QAccessible::queryAccessibleInterface(m_menu.get()));
    QVERIFY(!inMenu->state().invisible);
    QCOMPARE(own->childCount(), int(names.size()));
    QCOMPARE(inMenu->childCount(), int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        QAccessibleInterface* entry = own->child(row);
        QVERIFY(entry && entry->isValid());
        // The pointers are compared, so both ways must give the very same interface and not two
        // that merely read alike.
        QCOMPARE(inMenu->child(row), entry);
        QCOMPARE(entry->role(), QAccessible::MenuItem);
        QCOMPARE(entry->text(QAccessible::Name), names[row]);
        QCOMPARE(own->indexOfChild(entry), row);
        QCOMPARE(inMenu->indexOfChild(entry), row);
        // Going up from an entry leads to the menu's item, even when the entry was reached through
        // the list.
        QCOMPARE(entry->parent(), inMenu);
        QCOMPARE(entry->childCount(), 0);
        // The texts here are few enough to show without scrolling, so no entry may be off screen.
        QVERIFY(!entry->state().invisible && !entry->state().offscreen && !entry->state().disabled);
        // Where it shows on the screen, and found there.
        const QRect shown(m_list->mapToGlobal(m_list->entryRect(row).topLeft()), m_list->entryRect(row).size());
        QCOMPARE(entry->rect(), shown);
        // childAt() takes screen coordinates, which is why the rectangle was mapped to global
        // ones.
        QCOMPARE(inMenu->childAt(shown.center().x(), shown.center().y()), entry);
        QVERIFY(entry->actionInterface());
        QCOMPARE(entry->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    }
    // One past the last row and one before the first both give null.
    QCOMPARE(own->child(int(names.size())), nullptr);
    QCOMPARE(own->child(-1), nullptr);
    // Entries of another list are not this one's.
    MenuList other(m_menu.get());
    // With the same texts in both lists, a lookup going by text or row number would find a match.
    // Only one that checks which list the entry belongs to gives -1.
    other.setTexts(texts);
    QCOMPARE(own->indexOfChild(QAccessible::queryAccessibleInterface(&other)->child(0)), -1);
}

void TestMenuList::accessibleActionChooses_data()
{
    // The row whose action is done, the action's name, whether the menu is
    // open, and the row chosen (-1: none).
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("chosen");

    const QString press = QAccessibleActionInterface::pressAction();
    QTest::newRow("first, menu open") << 0 << press << true << 0;
    QTest::newRow("last, menu open") << 2 << press << true << 2;
    // An entry can be pressed without the menu being open; closedFirst is then true from the
    // start.
    QTest::newRow("middle, menu closed") << 1 << press << false << 1;
    // An action other than press must neither choose the entry nor close the menu.
    QTest::newRow("another action") << 1 << QAccessibleActionInterface::setFocusAction() << true << -1;
}

void TestMenuList::accessibleActionChooses()
{
    QFETCH(int, row);
    QFETCH(QString, action);
    QFETCH(bool, open);
    QFETCH(int, chosen);
    if (open)
        openMenu();
    // Set up before the action is done, so that a signal sent from within doAction() is counted
    // too.
    QSignalSpy spy(m_list, &MenuList::entryChosen);
    bool closedFirst = false;
    connect(m_list, &MenuList::entryChosen, this, [&] { closedFirst = !m_menu->isVisible(); });
    listInterface()->child(row)->actionInterface()->doAction(action);
    if (chosen < 0) {
        // Gives a choice made with a delay time to arrive before its absence is checked.
        QTest::qWait(50);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(m_menu->isVisible(), open);
        return;
    }
    // Waits for the signal, which may come only after doAction() has returned.
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toInt(), chosen);
    QVERIFY(closedFirst);
    // A second signal arriving late would be seen here; one action may choose only once.
    QTest::qWait(50);
    QCOMPARE(spy.size(), 1);
}

void TestMenuList::noEntriesNothingToRead_data()
{
    // Whether the menu's entry holding the list is shown (the favourites hide
    // it while there are none).
    QTest::addColumn<bool>("holderShown");
    QTest::newRow("holder hidden") << false;
    QTest::newRow("holder shown") << true;
}

void TestMenuList::noEntriesNothingToRead()
{
    QFETCH(bool, holderShown);
    // Asked while it had entries, then emptied: the entries asked for go.
    QAccessibleInterface* before = listInterface()->child(0);
    QVERIFY(before);
    // The id is kept because the interface is expected to be deleted when the list is emptied.
    // Looking up an id afterwards is allowed, using the old pointer is not.
    const QAccessible::Id beforeId = QAccessible::uniqueId(before);
    m_list->setTexts({});
    m_list->holder()->setVisible(holderShown);
    openMenu();
    QCOMPARE(QAccessible::accessibleInterface(beforeId), nullptr);
    // The list must look empty both when asked directly and when reached through the menu.
    for (QAccessibleInterface* list : {listInterface(), listInMenu()}) {
        QCOMPARE(list->childCount(), 0);
        QCOMPARE(list->child(0), nullptr);
        // Invisible to a reader even if the holder is shown and the menu is open.
        QVERIFY(list->state().invisible);
        QCOMPARE(list->text(QAccessible::Name), QString());
    }
}

void TestMenuList::replacedTextsReadAfresh()
{
    QAccessibleInterface* entry = listInterface()->child(2);
    const QAccessible::Id id = QAccessible::uniqueId(entry);
    QCOMPARE(entry->text(QAccessible::Name), QStringLiteral("three"));
    m_list->setTexts({"four", "five"});
    // Replacing the texts drops the old interfaces, so a reader cannot go on hearing "three" from
    // an entry that is gone.
    QCOMPARE(QAccessible::accessibleInterface(id), nullptr);
    QCOMPARE(listInterface()->childCount(), 2);
    QCOMPARE(listInterface()->child(1)->text(QAccessible::Name), QStringLiteral("five"));
    // Row 2 existed before the texts were replaced but is now past the end.
    QCOMPARE(listInterface()->child(2), nullptr);
    // Appending must be seen as well, after the count has already been asked for as 2.
    m_list->appendText("six");
    QCOMPARE(listInterface()->childCount(), 3);
    QCOMPARE(listInterface()->child(2)->text(QAccessible::Name), QStringLiteral("six"));
}

void TestMenuList::hundredThousandEntriesMadeOnlyWhenAsked()
{
    QStringList texts;
    for (int i = 0; i < 100000; ++i)
        texts.append(QStringLiteral("/home/ann/Videos/clip %1.flv").arg(i));
    m_list->setTexts(texts);

    // Every interface made gets the next free id: two probes around the
    // questions tell how many were made in between.
    QWidget probes[2];
    // Asking for a widget's interface makes it, and asking for its id registers it, so each probe
    // marks a point in the numbering.
    auto probe = [](QWidget* widget) { return QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)); };
    // Taken before the menu opens, so interfaces made by the opening itself are counted too.
    const QAccessible::Id first = probe(&probes[0]);
    openMenu();
    QAccessibleInterface* list = listInMenu();
    QCOMPARE(list->childCount(), 100000);
    for (int row : {0, 54321, 99999}) {
        QAccessibleInterface* entry = list->child(row);
        QCOMPARE(entry->text(QAccessible::Name), texts[row]);
        QCOMPARE(list->indexOfChild(entry), row);
        // Asking again for a row returns the interface already made for it.
        QCOMPARE(list->child(row), entry);
    }
    // A list this long cannot show its last row without scrolling. The entry can still be read,
    // but says it is off screen.
    QCOMPARE(list->child(99999)->state().offscreen, true);
    const QAccessible::Id last = probe(&probes[1]);
    // Ids 10 and 20 would mean 9 interfaces in between. The limit of 100 leaves room for the
    // menu's items and the three rows asked for, while making one for each entry would go far
    // beyond it.
    QVERIFY2(last - first < 100, qPrintable(QStringLiteral("%1 interfaces made").arg(last - first - 1)));
}

QTEST_MAIN(TestMenuList)
#include "tst_menulist.moc"

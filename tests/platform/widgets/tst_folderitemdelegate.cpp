/*
 * Checks that entries drawn with FolderItemDelegate are 16 pixels high whatever their text, icon,
 * indent level or font size. Each data row fills a real list with three copies of one entry and
 * shows it. The height is then asked for twice, from the delegate's size hint and from the rows as
 * the list laid them out.
 */
#include "platform/widgets/folderitemdelegate.h"
#include "support/windowleakcheck.h"

#include <QApplication>
#include <QListWidget>
#include <QtTest>

// The row drawing both folder-pane lists share: each entry is 16 pixels high
// whatever it shows, so the lists' rows line up as laid out.
class TestFolderItemDelegate : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void entriesAre16PixelsHigh_data();
    void entriesAre16PixelsHigh();

private:
    WindowLeakCheck m_windows;
};

void TestFolderItemDelegate::init()
{
    m_windows.start();
}

void TestFolderItemDelegate::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

void TestFolderItemDelegate::entriesAre16PixelsHigh_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("pixelSize");

    QTest::newRow("name") << "clip.flv" << false << 0 << 11;
    QTest::newRow("folder with icon") << "Videos" << true << 0 << 11;
    QTest::newRow("deep folder") << "inner" << true << 20 << 11;
    QTest::newRow("empty") << "" << false << 0 << 11;
    QTest::newRow("two lines") << "two\nlines.flv" << false << 0 << 11;
    QTest::newRow("large font") << "clip.flv" << true << 3 << 30;
}

void TestFolderItemDelegate::entriesAre16PixelsHigh()
{
    QFETCH(QString, text);
    QFETCH(bool, icon);
    QFETCH(int, level);
    QFETCH(int, pixelSize);

    QListWidget list;
    QFont font = list.font();
    font.setPixelSize(pixelSize);
    list.setFont(font);
    // A view does not take ownership of its delegate, so the list is also made its parent to have
    // it freed.
    list.setItemDelegate(new FolderItemDelegate(&list));
    // Icons are twice the row height, so a row that grew to fit its icon would fail.
    list.setIconSize(QSize(32, 32));
    QPixmap picture(32, 32);
    picture.fill(Qt::darkYellow);
    for (int row = 0; row < 3; ++row) {
        auto* item = new QListWidgetItem(text, &list);
        if (icon)
            item->setIcon(picture);
        item->setData(FolderItemDelegate::IndentRole, level);
    }
    list.resize(200, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    QStyleOptionViewItem option;
    // Takes the list's font into the option, so the "large font" row asks for its hint with 30
    // pixel text.
    option.initFrom(&list);
    QCOMPARE(list.itemDelegate()->sizeHint(option, list.model()->index(0, 0)).height(), 16);
    for (int row = 0; row < list.count(); ++row) {
        const QRect rect = list.visualItemRect(list.item(row));
        QCOMPARE(rect.height(), 16);
        // Tops must be 0, 16 and 32, which also rules out spacing between rows.
        QCOMPARE(rect.top(), 16 * row);
    }
}

QTEST_MAIN(TestFolderItemDelegate)
#include "tst_folderitemdelegate.moc"

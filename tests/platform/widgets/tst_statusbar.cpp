/*
 * Checks that a StatusBar keeps its two text panels apart, by their geometry and by the pixels
 * drawn. Before each test init shows a window with a bar 692 pixels wide whose first panel takes
 * 90, and the tests set panel texts and compare labels or screenshots. One last test asks for the
 * bar's accessibility role.
 */
#include "platform/widgets/statusbar.h"
#include "support/windowleakcheck.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QtTest>

// The two panels side by side: panel 0 fixed at the left, panel 1 from its
// right edge to the end of the bar, neither drawn over the other.
class TestStatusBar : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void panelsSideBySide_data();
    void panelsSideBySide();
    void firstPanelUntouchedBySource();
    void secondPanelShowsItsText();
    void statusBarRole();

private:
    QList<QLabel*> panels() const;
    // Converted to one fixed format, so that images taken at different times can be compared pixel
    // by pixel.
    QImage shot() const { return m_bar->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<QWidget> m_window;
    StatusBar* m_bar = nullptr;
    WindowLeakCheck m_windows;
};

void TestStatusBar::init()
{
    m_windows.start();
    m_window = std::make_unique<QWidget>();
    m_window->resize(692, 40);
    m_bar = new StatusBar(90, m_window.get());
    // The bar fills the lowest 19 of the window's 40 pixels.
    m_bar->setGeometry(0, 21, 692, 19);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestStatusBar::cleanup()
{
    m_window.reset();
    QVERIFY(m_windows.noneLeft());
}

QList<QLabel*> TestStatusBar::panels() const
{
    QList<QLabel*> labels = m_bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // Sorted by position, because findChildren() does not order by place on screen; index 0 is
    // then the left panel.
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    return labels;
}

void TestStatusBar::panelsSideBySide_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("source");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("short") << "Now Playing.." << "/a.flv";
    // A label would ask for more room for this text; the panel must keep its width all the same.
    QTest::newRow("longer than the bar")
        << "Now Playing.." << "/home/ann/" + QString(300, QLatin1Char('v')) + "/clip.flv";
}

void TestStatusBar::panelsSideBySide()
{
    QFETCH(QString, state);
    QFETCH(QString, source);
    m_bar->setPanelText(0, state);
    m_bar->setPanelText(1, source);
    // Lets any pending layout work finish before the geometry is read.
    QCoreApplication::processEvents();
    const QList<QLabel*> labels = panels();
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels[0]->geometry(), QRect(0, 0, 90, 19));
    // Panel 1 gets what panel 0 leaves: 692 - 90 = 602.
    QCOMPARE(labels[1]->geometry(), QRect(90, 0, 602, 19));
    QCOMPARE(labels[0]->text(), state);
    QCOMPARE(labels[1]->text(), source);
}

void TestStatusBar::firstPanelUntouchedBySource()
{
    // What panel 0 shows depends on its own text only: a source in panel 1
    // never reaches its columns.
    m_bar->setPanelText(0, QStringLiteral("Now Playing.."));
    m_bar->setPanelText(1, QStringLiteral("/a.flv"));
    const QImage one = shot().copy(0, 0, 90, 19);
    m_bar->setPanelText(1, QStringLiteral("/home/ann/Videos/a much longer name of another source.flv"));
    const QImage other = shot().copy(0, 0, 90, 19);
    QCOMPARE(other, one);
    m_bar->setPanelText(1, QString());
    // Emptying panel 1 must not change panel 0 either.
    QCOMPARE(shot().copy(0, 0, 90, 19), one);
}

void TestStatusBar::secondPanelShowsItsText()
{
    // The source is drawn inside panel 1, from its left edge on.
    const QImage empty = shot();
    m_bar->setPanelText(1, QStringLiteral("WWWWWWWW"));
    const QImage shown = shot();
    int first = -1;
    int last = -1;
    for (int x = 0; x < shown.width(); ++x) {
        for (int y = 0; y < shown.height(); ++y) {
            if (shown.pixel(x, y) != empty.pixel(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                // One changed pixel is enough for a column; going on to the next keeps last at the
                // rightmost changed one.
                break;
            }
        }
    }
    // Allows up to 19 pixels of margin after panel 1's edge at 90. If nothing was drawn, first is
    // still -1 and fails here.
    QVERIFY2(first >= 90 && first < 110, qPrintable(QStringLiteral("text from x = %1").arg(first)));
    QVERIFY2(last > first + 40, qPrintable(QStringLiteral("text to x = %1").arg(last)));
}

void TestStatusBar::statusBarRole()
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_bar);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::StatusBar);
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"

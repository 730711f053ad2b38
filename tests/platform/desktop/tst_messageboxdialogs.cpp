#include "platform/desktop/messageboxdialogs.h"
#include "support/modalhelper.h"
#include "support/windowleakcheck.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QWindow>
#include <QtTest>

// Every message box belongs to a shown window of the program, so the window
// manager keeps it above that window, also above a stay-on-top main window.
class TestMessageBoxDialogs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ownedByAShownWindow_data();
    void ownedByAShownWindow();
    void ownedByTheOpenModalWindow();

private:
    // Shows one box of the given kind, closes it once shown and returns the
    // window it belonged to.
    QWidget* ownerOfBox(const QString& kind);

    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<QWidget> m_hidden;
    std::unique_ptr<QMenu> m_menu;
    WindowLeakCheck m_windows;
};

void TestMessageBoxDialogs::init()
{
    m_windows.start();
    // Besides the main window, windows a box must never go to: one hidden,
    // one a popup menu.
    m_hidden = std::make_unique<QWidget>();
    m_hidden->setWindowTitle("hidden");
    m_menu = std::make_unique<QMenu>();
    m_menu->addAction("entry");
    m_main = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    m_main->setWindowTitle("main");
    m_main->resize(300, 200);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestMessageBoxDialogs::cleanup()
{
    m_main.reset();
    m_menu.reset();
    m_hidden.reset();
    QVERIFY(m_windows.noneLeft());
}

QWidget* TestMessageBoxDialogs::ownerOfBox(const QString& kind)
{
    QWidget* owner = nullptr;
    bool transientForOwner = false;
    ModalHelper shown([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        owner = box->parentWidget();
        transientForOwner = owner && box->windowHandle() && box->windowHandle()->transientParent() == owner->windowHandle();
        box->done(QMessageBox::Yes);
    });
    MessageBoxDialogs dialogs;
    if (kind == "message")
        dialogs.message("Unable To Load FLV File..");
    else if (kind == "question")
        dialogs.question("Reload FLV for FullScreen Playback?");
    else
        dialogs.error("Cannot open file /x.");
    if (!shown.failure().isEmpty()) {
        qWarning("%s", qPrintable(shown.failure()));
        return nullptr;
    }
    return transientForOwner ? owner : nullptr;
}

void TestMessageBoxDialogs::ownedByAShownWindow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("menuShown");

    for (const QString& kind : QStringList{"message", "question", "error"}) {
        QTest::newRow(qPrintable(kind + ", no window active")) << kind << false;
        QTest::newRow(qPrintable(kind + ", a menu open, no window active")) << kind << true;
    }
}

void TestMessageBoxDialogs::ownedByAShownWindow()
{
    QFETCH(QString, kind);
    QFETCH(bool, menuShown);
    if (menuShown)
        m_menu->popup(QPoint(10, 10));
    // As when another program is active, or a box has just closed and the
    // window manager has not yet activated the main window again.
    QApplication::setActiveWindow(nullptr);
    QVERIFY(!QApplication::activeWindow());
    QCOMPARE(ownerOfBox(kind), m_main.get());
}

void TestMessageBoxDialogs::ownedByTheOpenModalWindow()
{
    QDialog dialog(m_main.get());
    dialog.setWindowTitle("dialog");
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(nullptr);
    QCOMPARE(ownerOfBox("message"), &dialog);
}

QTEST_MAIN(TestMessageBoxDialogs)
#include "tst_messageboxdialogs.moc"

#include "playback/tfullscreenform.h"

#include "app/shared/appicon.h"
#include "app/shared/programstate.h"
#include "platform/desktop/dialogs.h"
#include "platform/base/fileexists.h"
#include "platform/desktop/handlerguard.h"
#include "platform/pagehost/webbrowser.h"
#include "playback/fullscreenkeys.h"
#include "playback/playerpage.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

TFullScreenForm::TFullScreenForm(const ProgramState& state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setWindowTitle(QStringLiteral("Full Screen"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowIcon(AppIcon());
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    WebBrowser1 = new WebBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setMovieFactory(ProgramMovies(m_state));
    // Here a key closes the window, so the movie takes none.
    WebBrowser1->setMovieKeys(false);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(WebBrowser1);
    // Direct: the handler answers through its bool&, inside Navigate.
    connect(WebBrowser1, &WebBrowser::OnBeforeNavigate2, this, &TFullScreenForm::WebBrowser1BeforeNavigate2,
            Qt::DirectConnection);
    connect(WebBrowser1, &WebBrowser::OnDocumentComplete, this,
            Guarded(this, &TFullScreenForm::WebBrowser1DocumentComplete));
    m_keys = new FullScreenKeys(this);
    connect(m_keys, &FullScreenKeys::closeRequested, this, &QWidget::close);
}

void TFullScreenForm::showModal()
{
    RunHandler([this] { FormShow(); });
    exec();
    emit modalEnded();
}

void TFullScreenForm::FormShow()
{
    // The primary screen wherever it lies in the desktop, and the window
    // manager asked for full screen, which it would not give a plain window
    // of the screen's size.
    setGeometry(QGuiApplication::primaryScreen()->geometry());
    setWindowState(windowState() | Qt::WindowFullScreen);
    const QString page = m_state.programFolder + QStringLiteral("temp.html");
    WritePage(page, PlayerPageLines(m_state.currentSource, QGuiApplication::primaryScreen()->size()));
    if (!IsExistingFile(page)) {
        ShowMessage(QStringLiteral("Unable To Load FLV File.."));
        return;
    }
    FullScreenNavigateAllowed = true;
    WebBrowser1->Navigate(page);
}

void TFullScreenForm::FormClose()
{
    const QString page = m_state.programFolder + QStringLiteral("reset.html");
    WritePage(page, BlankPageLines());
    if (!IsExistingFile(page))
        return;
    FullScreenNavigateAllowed = true;
    WebBrowser1->Navigate(page);
}

void TFullScreenForm::WebBrowser1BeforeNavigate2(const QString& /*url*/, bool& cancel)
{
    cancel = !FullScreenNavigateAllowed;
}

void TFullScreenForm::WebBrowser1DocumentComplete(const QString& /*url*/)
{
    FullScreenNavigateAllowed = false;
    // reset.html is the main window's to delete.
    DeletePage(m_state.programFolder + QStringLiteral("temp.html"));
}

void TFullScreenForm::showEvent(QShowEvent* event)
{
    m_shown = true;
    m_keys->reset();
    QDialog::showEvent(event);
}

void TFullScreenForm::keyPressEvent(QKeyEvent* event)
{
    // A key closes the window when it is released (the application's key
    // hook), never on its press: holding a key keeps the window open.
    // Escape too, which a dialog would take as its cancel key.
    event->accept();
}

void TFullScreenForm::closeEvent(QCloseEvent* event)
{
    // Once per showing: a Wayland desktop may deliver a close again to the
    // window already hidden, after the main window has deleted its pages.
    if (m_shown) {
        m_shown = false;
        RunHandler([this] { FormClose(); });
    }
    QDialog::closeEvent(event);
}

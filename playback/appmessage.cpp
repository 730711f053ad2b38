/*
 * Key events passing the main form's event filter are shown to the full-screen window's key
 * tracker while that window is visible.
 */
#include "app/tmainform.h"

#include "playback/fullscreenkeys.h"
#include "playback/tfullscreenform.h"

#include <QKeyEvent>

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    bool handled = false;
    AppMessage(watched, event, handled);
    // A handled event stops here: neither the base filter nor the watched object gets it.
    return handled || QMainWindow::eventFilter(watched, event);
}

void TMainForm::AppMessage(QObject* /*receiver*/, QEvent* event, bool& Handled)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !m_fullScreenForm || !m_fullScreenForm->isVisible())
        return;
    // Presses are watched, never taken; only the release that closes is.
    if (m_fullScreenForm->keys()->handle(*static_cast<QKeyEvent*>(event)))
        Handled = true;
}

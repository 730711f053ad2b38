#include "app/tmainform.h"

#include "app/forms.h"
#include "playback/tfullscreenform.h"

#include <QKeyEvent>

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    bool handled = false;
    AppMessage(watched, event, handled);
    return handled || QMainWindow::eventFilter(watched, event);
}

void TMainForm::AppMessage(QObject* /*receiver*/, QEvent* event, bool& Handled)
{
    if (event->type() != QEvent::KeyRelease || !FullScreenForm || !FullScreenForm->isVisible())
        return;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat is no release, and a release with Alt held is a system
    // key-up, which the full-screen window lets pass.
    if (key->isAutoRepeat() || key->key() == Qt::Key_Alt || (key->modifiers() & Qt::AltModifier))
        return;
    FullScreenForm->close();
    Handled = true;
}

#include "app/tmainform.h"

#include "capture/imagebox.h"
#include "capture/tcaptureform.h"
#include "platform/desktop/handlerguard.h"

#include <QAction>
#include <QImage>
#include <QPixmap>

namespace {

// The panel's pixels as shown, its child windows and the video included, less
// 2 pixels at the left, top and right and the movie's 20-pixel control bar.
QImage PanelPicture(QWidget* panel)
{
    const QPixmap shown = panel->grab();
    const qreal scale = shown.devicePixelRatio();
    const QRect kept(2, 2, panel->width() - 4, panel->height() - 22);
    const QRect pixels(kept.topLeft() * scale, kept.size() * scale);
    // Opaque, whatever the platform's grab gives.
    QImage picture = shown.toImage().copy(pixels).convertToFormat(QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    return picture;
}

} // namespace

void TMainForm::ScreenShot1Click()
{
    // Silent when nothing plays: no source chosen, or the blank page showing.
    if (!somethingPlaying())
        return;
    if (isVisible() && isEnabled()) {
        raise();
        activateWindow();
    }
    m_captureForm->Image1->setPicture(PanelPicture(CapturePanel));
    // Playback goes on while the window is open.
    m_captureForm->exec();
}

void TMainForm::setupCaptureConnections()
{
    connect(ScreenShot1, &QAction::triggered, this, Guarded(this, &TMainForm::ScreenShot1Click));
}

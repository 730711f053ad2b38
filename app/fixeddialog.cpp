#include "app/fixeddialog.h"

#include "app/appicon.h"
#include "platform/screencentring.h"

#include <QKeyEvent>

FixedDialog::FixedDialog(QWidget* parent, int clientWidth, int clientHeight, const char* fontFamily,
                         int fontPixels)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(AppIcon());
    setFixedSize(clientWidth, clientHeight);
    QFont font{QString::fromLatin1(fontFamily)};
    font.setPixelSize(fontPixels);
    setFont(font);
}

void FixedDialog::setVisible(bool visible)
{
    // Centred on the screen, not over the main window; placed before showing,
    // so the dialog keeps this place rather than its parent's centre.
    if (visible && !isVisible())
        ScreenCentring::Centre(this);
    QDialog::setVisible(visible);
}

void FixedDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

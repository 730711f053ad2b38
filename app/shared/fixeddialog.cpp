#include "app/shared/fixeddialog.h"

#include "app/shared/appicon.h"
#include "platform/desktop/maximiserefusal.h"
#include "platform/desktop/screencentring.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QVBoxLayout>

FixedDialog::FixedDialog(QWidget* parent, int clientWidth, int clientHeight, const char* fontFamily,
                         int fontPixels)
    : QDialog(parent)
{
    // Customised, so that the flags are all the title bar offers: no maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    new MaximiseRefusal(this);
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
        ScreenCentring::centre(this);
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

QWidget* FixedDialog::putMenuBarAboveClient(QMenuBar* menuBar)
{
    auto* client = new QWidget(this);
    client->setFixedSize(minimumSize());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(client);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The full size is known before the first showing, which centres by it.
    layout->activate();
    return client;
}

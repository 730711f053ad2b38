/*
 * Gives a dialog its flags, icon, fixed size and pixel-sized font. Call it before showing the
 * dialog, because setWindowFlags hides a visible window.
 */
#include "app/fixedwindow.h"

#include "app/appicon.h"

#include <QDialog>

void SetUpFixedDialog(QDialog* dialog, int clientWidth, int clientHeight, const char* fontFamily, int fontPixels)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setWindowIcon(AppIcon());
    dialog->setFixedSize(clientWidth, clientHeight);
    QFont font{QString::fromLatin1(fontFamily)};
    font.setPixelSize(fontPixels);
    dialog->setFont(font);
}

#include "playback/tfullscreenform.h"

#include "app/appicon.h"
#include "platform/webbrowser.h"

#include <QVBoxLayout>

TFullScreenForm::TFullScreenForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Full Screen"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMaximized);
    setWindowIcon(AppIcon());
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    WebBrowser1 = new WebBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(WebBrowser1);
}

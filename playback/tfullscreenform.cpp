#include "playback/tfullscreenform.h"

#include "app/appicon.h"
#include "app/forms.h"
#include "app/tmainform.h"
#include "platform/dialogs.h"
#include "platform/fileexists.h"
#include "platform/handlerguard.h"
#include "platform/webbrowser.h"
#include "playback/navigationguard.h"
#include "playback/playerpage.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

TFullScreenForm::TFullScreenForm(QWidget* parent) : QDialog(parent)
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
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(WebBrowser1);
    connect(WebBrowser1, &WebBrowser::OnBeforeNavigate2, this, &TFullScreenForm::WebBrowser1BeforeNavigate2);
    connect(WebBrowser1, &WebBrowser::OnDocumentComplete, this,
            Guarded(this, &TFullScreenForm::WebBrowser1DocumentComplete));
}

void TFullScreenForm::ShowModal()
{
    RunHandler([this] { FormShow(); });
    exec();
}

void TFullScreenForm::FormShow()
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    setGeometry(QRect(QPoint(0, 0), screen));
    const QString page = MainForm->AppPath + QStringLiteral("temp.html");
    WritePage(page, PlayerPageLines(MainForm->CurrentFLV, QGuiApplication::primaryScreen()->size()));
    if (!IsExistingFile(page)) {
        ShowMessage(QStringLiteral("Unable To Load FLV File.."));
        return;
    }
    FullScreenNavigateAllowed = true;
    WebBrowser1->setSourceFolder(MainForm->SourceFolder());
    WebBrowser1->Navigate(page);
}

void TFullScreenForm::FormClose()
{
    const QString page = MainForm->AppPath + QStringLiteral("reset.html");
    WritePage(page, BlankPageLines());
    if (!IsExistingFile(page))
        return;
    FullScreenNavigateAllowed = true;
    WebBrowser1->setSourceFolder(MainForm->SourceFolder());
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
    DeletePage(MainForm->AppPath + QStringLiteral("temp.html"));
}

void TFullScreenForm::keyPressEvent(QKeyEvent* /*event*/)
{
    // Any key that reaches the window itself, not its page host, closes it.
    close();
}

void TFullScreenForm::closeEvent(QCloseEvent* event)
{
    RunHandler([this] { FormClose(); });
    QDialog::closeEvent(event);
}

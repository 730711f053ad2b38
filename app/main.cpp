#include "app/buildinfo.h"
#include "app/desktopplayback.h"
#include "app/forms.h"
#include "app/tmainform.h"
#include "app/usage.h"
#include "platform/base/allocatorsettings.h"
#include "platform/base/apperror.h"
#include "platform/desktop/desktopsession.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/terminationsignals.h"
#include "platform/movie/movierendering.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    // The child asked what OpenGL offers, started by the program below.
    if (IsOpenGlProbe())
        return AnswerOpenGlProbe(argc, argv);
    // Answered before any window system is reached, so they work anywhere.
    if (const std::optional<std::string> information = CommandLineInformation(argc, argv)) {
        std::fputs(information->c_str(), stdout);
        return 0;
    }
    TuneAllocator();
    AvoidAutolaunchedSessionBus();
    // After the bus is settled, which looks in the session's own runtime folder.
    ProvideRuntimeFolder();
    PreferEglOnX11();
    auto opening = std::make_unique<DisplayOpening>();
    QApplication app(argc, argv);
    opening.reset();
    KeepEglPreferenceToKorvalo();
    // Answered while the window opens, for the first movie.
    AskForOpenGlInChild(QCoreApplication::applicationFilePath());
    // libmpv refuses to start unless numbers are formatted the C way, and
    // QApplication has just set the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Korvalo"));
    QGuiApplication::setDesktopFileName(QLatin1String(KorvaloAppId));

    try {
        CreateForms();
    } catch (const AppError& error) {
        ShowErrorBox(error.message());
        DestroyForms();
        return 0;
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
        DestroyForms();
        return 0;
    }
    if (!MainForm->terminateRequested()) {
        TerminationSignals endings;
        QObject::connect(&endings, &TerminationSignals::received, MainForm, &TMainForm::closeOnSessionEnd);
        // The desktop session may end the event loop itself.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, MainForm, &TMainForm::closeOnSessionEnd);
        DesktopPlayback desktop(*MainForm, *FullScreenForm);
        MainForm->show();
        app.exec();
    }
    DestroyForms();
    return 0;
}

#include "app/forms.h"
#include "app/tmainform.h"
#include "platform/apperror.h"
#include "platform/dialogs.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // libmpv refuses to start unless numbers are formatted the C way, and
    // QApplication has just set the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Korvalo"));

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
        MainForm->show();
        app.exec();
    }
    DestroyForms();
    return 0;
}

/*
 * Runs a handler and turns whatever it throws into an error box, trying AppError first so that its
 * own message is the one shown.
 */
#include "platform/desktop/handlerguard.h"

#include "platform/base/apperror.h"
#include "platform/desktop/dialogs.h"

#include <QString>

void RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const AppError& error) {
        ShowErrorBox(error.message());
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unexpected error"));
    }
}

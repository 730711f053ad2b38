/*
 * Sends every box through one replaceable Dialogs object, falling back to message boxes made at
 * first use.
 */
#include "platform/desktop/dialogs.h"

#include "platform/desktop/messageboxdialogs.h"

namespace {

// Not owned: it must stay alive until another is set.
Dialogs* g_installed = nullptr;

Dialogs& Current()
{
    static MessageBoxDialogs messageBoxes;
    return g_installed ? *g_installed : messageBoxes;
}

} // namespace

void SetDialogs(Dialogs* dialogs)
{
    g_installed = dialogs;
}

void ShowMessage(const QString& text)
{
    Current().message(text);
}

bool AskQuestion(const QString& text)
{
    return Current().question(text);
}

void ShowErrorBox(const QString& errorMessage)
{
    Current().error(ErrorBoxText(errorMessage));
}

QString ErrorBoxText(const QString& errorMessage)
{
    // "Not found" gains a "."; "Done!" stays, as "!" sorts before ".".
    if (!errorMessage.isEmpty() && errorMessage.back() > QLatin1Char('.'))
        return errorMessage + QLatin1Char('.');
    return errorMessage;
}

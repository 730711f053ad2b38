/*
 * Opens the URL dialog modally and empties its history once the user confirms.
 */
#include "app/tmainform.h"

#include "platform/desktop/dialogs.h"
#include "platform/desktop/handlerguard.h"
#include "sources/turlform.h"

#include <QAction>

void TMainForm::OpenURLClick()
{
    // The chosen address arrives through addressChosen, which the dialog emits before it closes,
    // so exec()'s result is not needed.
    m_urlForm->exec();
}

void TMainForm::ClearURLHistory1Click()
{
    if (!AskQuestion(QStringLiteral("Clear URL History?")))
        return;
    m_urlForm->clearHistory();
}

void TMainForm::setupUrlConnections()
{
    connect(OpenURL, &QAction::triggered, this, Guarded(this, &TMainForm::OpenURLClick));
    connect(ClearURLHistory1, &QAction::triggered, this, Guarded(this, &TMainForm::ClearURLHistory1Click));
}

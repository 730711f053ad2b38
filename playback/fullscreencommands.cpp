#include "app/tmainform.h"

#include "platform/desktop/dialogs.h"
#include "platform/desktop/handlerguard.h"
#include "playback/tfullscreenform.h"

#include <QAction>
#include <QMenu>

void TMainForm::View1Click()
{
    FullScreen1->setEnabled(somethingPlaying());
}

void TMainForm::FullScreen1Click()
{
    if (!AskQuestion(QStringLiteral("Reload FLV for FullScreen Playback?")))
        return;
    ResetPlayer();
    m_fullScreenForm->showModal();
}

void TMainForm::setupFullScreenConnections()
{
    connect(View1, &QMenu::aboutToShow, this, Guarded(this, &TMainForm::View1Click));
    connect(FullScreen1, &QAction::triggered, this, Guarded(this, &TMainForm::FullScreen1Click));
    // "Always Play FullScreen" is a check entry: a click inverts the mark, and
    // PlayFLV reads it each time.
}

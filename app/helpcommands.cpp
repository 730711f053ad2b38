#include "app/tmainform.h"

#include "app/taboutform.h"
#include "platform/desktop/handlerguard.h"

#include <QAction>

void TMainForm::About1Click()
{
    m_aboutForm->exec();
}

void TMainForm::KorvaloHomepage1Click()
{
    // The same request as the About window's address, without showing it.
    m_aboutForm->URLLabelClick();
}

void TMainForm::setupHelpConnections()
{
    connect(About1, &QAction::triggered, this, Guarded(this, &TMainForm::About1Click));
    connect(KorvaloHomepage1, &QAction::triggered, this, Guarded(this, &TMainForm::KorvaloHomepage1Click));
}

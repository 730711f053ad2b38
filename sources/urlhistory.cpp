#include "app/tmainform.h"

#include "app/forms.h"
#include "app/textlistfile.h"
#include "platform/dialogs.h"
#include "platform/handlerguard.h"
#include "sources/turlform.h"

#include <QAction>
#include <QComboBox>

void TMainForm::OpenURLClick()
{
    URLForm->exec();
}

void TMainForm::ClearURLHistory1Click()
{
    if (!AskQuestion(QStringLiteral("Clear URL History?")))
        return;
    const QString typed = URLForm->URLCombo->currentText();
    URLForm->URLCombo->clear();
    URLForm->URLCombo->setEditText(typed);
    // The list is emptied all the same.
    TryWriteTextList(AppPath + QStringLiteral("Url.dat"), {});
}

void TMainForm::SetupUrlConnections()
{
    connect(OpenURL, &QAction::triggered, this, Guarded(this, &TMainForm::OpenURLClick));
    connect(ClearURLHistory1, &QAction::triggered, this, Guarded(this, &TMainForm::ClearURLHistory1Click));
}

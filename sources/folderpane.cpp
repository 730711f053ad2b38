#include "app/tmainform.h"

void TMainForm::SetupFolderPaneConnections()
{
}

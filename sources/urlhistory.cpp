#include "app/tmainform.h"

void TMainForm::SetupUrlConnections()
{
}

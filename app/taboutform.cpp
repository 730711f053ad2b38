#include "app/taboutform.h"

TAboutForm::TAboutForm(QWidget* parent) : FixedDialog(parent, 274, 259, "Arial", 12)
{
    setWindowTitle(QStringLiteral("Korvalo"));
}

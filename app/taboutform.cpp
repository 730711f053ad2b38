#include "app/taboutform.h"

#include "app/fixedwindow.h"

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Korvalo"));
    SetUpFixedDialog(this, 274, 259, "Arial", 12);
}

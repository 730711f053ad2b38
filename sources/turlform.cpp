#include "sources/turlform.h"

#include "app/fixedwindow.h"

TURLForm::TURLForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Open FLV URL"));
    SetUpFixedDialog(this, 323, 74, "Arial", 12);
}

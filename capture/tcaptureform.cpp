#include "capture/tcaptureform.h"

#include "app/fixedwindow.h"

TCaptureForm::TCaptureForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Screen Capture"));
    SetUpFixedDialog(this, 517, 411, "MS Sans Serif", 11);
}

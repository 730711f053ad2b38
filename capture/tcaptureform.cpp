#include "capture/tcaptureform.h"

TCaptureForm::TCaptureForm(QWidget* parent) : FixedDialog(parent, 517, 411, "MS Sans Serif", 11)
{
    setWindowTitle(QStringLiteral("Screen Capture"));
}

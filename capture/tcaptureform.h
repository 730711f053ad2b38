#pragma once

#include "app/fixeddialog.h"

// The capture window that shows a screenshot of the player area.
class TCaptureForm : public FixedDialog {
    Q_OBJECT

public:
    explicit TCaptureForm(QWidget* parent = nullptr);
};

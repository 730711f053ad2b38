#pragma once

#include "app/fixeddialog.h"

// The About window.
class TAboutForm : public FixedDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);
};

#pragma once

#include "app/fixeddialog.h"

class QComboBox;
class QPushButton;

// The Open FLV URL dialog: an address typed or picked from the history of
// addresses opened before, played in the main window.
class TURLForm : public FixedDialog {
    Q_OBJECT

public:
    explicit TURLForm(QWidget* parent = nullptr);

    QComboBox* URLCombo;
    QPushButton* Open;
    QPushButton* CancelButton;

    void FormShow();
    void OpenClick();

protected:
    void showEvent(QShowEvent* event) override;
};

#pragma once

#include "app/fixeddialog.h"

class QComboBox;
class QPushButton;
class TMainForm;

// The Open FLV URL dialog: an address typed or picked from the history of
// addresses opened before, played in the main window.
class TURLForm : public FixedDialog {
    Q_OBJECT

public:
    // URL dialog -> main window: the chosen address plays there.
    explicit TURLForm(TMainForm& mainForm);

    QComboBox* URLCombo; // the address field and the history below it
    QPushButton* Open;
    QPushButton* CancelButton;

    // Options > "Clear URL History": the list and its file are emptied; what
    // is typed in the field stays.
    void clearHistory();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void OpenClick();
    QString urlFile() const;

    TMainForm& m_mainForm;
};

#pragma once

#include "app/shared/fixeddialog.h"

struct ProgramState;

class QComboBox;
class QPushButton;

// The Open FLV URL dialog: an address typed or picked from the history of
// addresses opened before, played in the main window.
class TURLForm : public FixedDialog {
    Q_OBJECT

public:
    // The history is kept in the program's folder, read in state.
    TURLForm(const ProgramState& state, QWidget* parent);

    QComboBox* URLCombo; // the address field and the history below it
    QPushButton* Open;
    QPushButton* CancelButton;

    // Options > "Clear URL History": the list and its file are emptied; what
    // is typed in the field stays.
    void clearHistory();

signals:
    // URL dialog -> main window: "Open" chose an address to play there.
    void addressChosen(const QString& address);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void OpenClick();
    QString urlFile() const;

    const ProgramState& m_state;
};

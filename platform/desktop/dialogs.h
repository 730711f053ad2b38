#pragma once

#include <QString>

// The one way any code shows a message box. Production shows QMessageBox;
// tests install a recorder that answers questions and keeps every text.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain box: caption "Korvalo", one OK button.
    virtual void message(const QString& text) = 0;
    // Caption "Question", Yes and No, Yes the default, no icon. True for Yes.
    virtual bool question(const QString& text) = 0;
    // Caption "Korvalo", error icon, one OK button; text already finished.
    virtual void error(const QString& text) = 0;
};

// Installs the dialogs used from now on; nullptr brings back the message boxes.
void SetDialogs(Dialogs* dialogs);

void ShowMessage(const QString& text);
bool AskQuestion(const QString& text);
void ShowErrorBox(const QString& errorMessage);

// The error box's text: a "." is added when the last character sorts after ".".
QString ErrorBoxText(const QString& errorMessage);

#pragma once

#include <QString>

// What shows the program's message boxes: QMessageBox in the program
// (MessageBoxDialogs); tests install a recorder that answers questions and
// keeps every text. Code shows them through dialogs.h, the one way.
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

#pragma once

#include "platform/desktop/dialogsinterface.h"

#include <QString>

// Installs the dialogs used from now on; nullptr brings back the message boxes.
void SetDialogs(Dialogs* dialogs);

void ShowMessage(const QString& text);
bool AskQuestion(const QString& text);
void ShowErrorBox(const QString& errorMessage);

// The error box's text: a "." is added when the last character sorts after ".".
QString ErrorBoxText(const QString& errorMessage);

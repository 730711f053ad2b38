/*
 * Declares the Dialogs implementation whose question() hands its answer back as a bool.
 */
#pragma once

#include "platform/desktop/dialogsinterface.h"

class MessageBoxDialogs : public Dialogs {
public:
    void message(const QString& text) override;
    bool question(const QString& text) override;
    void error(const QString& text) override;
};

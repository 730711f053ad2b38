#pragma once

#include "platform/desktop/dialogs.h"

class MessageBoxDialogs : public Dialogs {
public:
    void message(const QString& text) override;
    bool question(const QString& text) override;
    void error(const QString& text) override;
};

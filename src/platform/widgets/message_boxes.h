#pragma once
// The program's dialog service: QMessageBox over the active window.
#include "platform/dialogs.h"

namespace platform {

class MessageBoxDialogs : public DialogService {
public:
    void showMessage(const QString& text) override;
    bool confirm(const QString& text) override;
};

// Makes the message boxes the default dialog service (once, at start-up, on the UI thread).
void installMessageBoxes();

}  // namespace platform

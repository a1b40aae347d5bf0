/*
 * Shows messages and questions as modal QMessageBox dialogs, so a call returns only once the user
 * has closed the box.
 */
#include "platform/widgets/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

void MessageBoxDialogs::showMessage(const QString& text)
{
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
}

bool MessageBoxDialogs::confirm(const QString& text)
{
    return QMessageBox::question(QApplication::activeWindow(), QApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void installMessageBoxes()
{
    // Static, so that the service outlives this call: setDefaultDialogs is given its address.
    static MessageBoxDialogs messageBoxes;
    setDefaultDialogs(&messageBoxes);
}

}  // namespace platform

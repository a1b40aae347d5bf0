#pragma once
// Sets the text of a label, a button or a painted text, whichever the control is.
#include <QString>

class QWidget;

void setControlText(QWidget* control, const QString& text);

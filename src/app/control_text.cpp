/*
 * Tries Shape, QLabel, then QAbstractButton and sets the text on the first that matches; a null or
 * any other widget is silently ignored.
 */
#include "app/control_text.h"

#include "platform/widgets/shape.h"

#include <QAbstractButton>
#include <QLabel>

void setControlText(QWidget* control, const QString& text)
{
    if (auto* shape = qobject_cast<platform::Shape*>(control))
        shape->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

/*
 * Passes on the label's size hints and gives the label the whole area of the box, at construction
 * and again at each resize.
 */
#include "platform/widgets/label_box.h"

#include <QLabel>

namespace platform {

LabelBox::LabelBox(QLabel* label, QWidget* parent) : QWidget(parent), label_(label)
{
    label->setParent(this);
    setSizePolicy(label->sizePolicy());
    label->setGeometry(rect());
}

QSize LabelBox::sizeHint() const
{
    return label_->sizeHint();
}

QSize LabelBox::minimumSizeHint() const
{
    return label_->minimumSizeHint();
}

void LabelBox::resizeEvent(QResizeEvent*)
{
    label_->setGeometry(rect());
}

}  // namespace platform

#pragma once
// A box that stands in a layout for a label whose text changes all the time (a live value).
// A label in a layout asks for the whole window to be laid out again at every change of its
// text, even when its size stays the same; in the box, a new text only repaints the label. The
// box takes the label's size hints and size policy and keeps the label filling it, so the page
// looks as with the label in the layout; its place is set when something else is laid out.
#include <QWidget>

class QLabel;

namespace platform {

class LabelBox : public QWidget {
public:
    // Makes the box under `parent` and moves `label` into it.
    LabelBox(QLabel* label, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
};

}  // namespace platform

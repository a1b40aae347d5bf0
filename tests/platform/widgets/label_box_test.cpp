#include "platform/widgets/label_box.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Counts the layout requests that reach a widget.
struct LayoutRequests : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

// A window with a caption above a live value, the value's label alone in the layout or in a box.
struct Window {
    explicit Window(bool boxed)
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new QLabel(QStringLiteral("Caption"), &window));
        value = new QLabel(QStringLiteral("0V"), &window);
        column->addWidget(boxed ? static_cast<QWidget*>(new platform::LabelBox(value, &window)) : value);
        column->addStretch(1);
        window.resize(300, 120);
        window.show();
        QApplication::processEvents();
        window.installEventFilter(&requests);
    }
    // Shows texts of changing width, each given its turn at the event loop.
    void showValues()
    {
        for (const char* text : {"1.2V", "4.75V", "0V", "12.5V"}) {
            value->setText(QString::fromLatin1(text));
            QApplication::processEvents();
        }
    }
    QWidget window;
    QLabel* value = nullptr;
    LayoutRequests requests;
};

TEST(LabelBox, NewTextsRepaintTheLabelWithoutLayingOutTheWindow)
{
    Window plain(false);
    plain.showValues();
    ASSERT_GT(plain.requests.count, 0) << "a label in a layout lays out its window";

    Window boxed(true);
    const QRect placed(boxed.value->mapTo(&boxed.window, QPoint(0, 0)), boxed.value->size());
    EXPECT_EQ(placed, plain.value->geometry()) << "the box puts the label where the layout put it";
    boxed.showValues();
    EXPECT_EQ(boxed.requests.count, 0);
    EXPECT_EQ(boxed.value->text(), QStringLiteral("12.5V"));
    EXPECT_EQ(boxed.value->geometry(), boxed.value->parentWidget()->rect());
}

TEST(LabelBox, TheLabelFillsTheBoxAsTheWindowGrows)
{
    Window boxed(true);
    boxed.window.resize(500, 200);
    QApplication::processEvents();
    EXPECT_EQ(boxed.value->width(), boxed.value->parentWidget()->width());
    EXPECT_GT(boxed.value->width(), 400);
}

}  // namespace

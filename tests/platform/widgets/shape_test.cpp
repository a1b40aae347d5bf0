/*
 * Tests a drawn, clickable widget and the opacity helpers next to it. Clicks are sent as synthetic
 * mouse events and counted through the signal, while painting is checked by grabbing the widget
 * into an image and reading pixels or contrast ratios. Nothing is compared with stored pictures:
 * expected colours come from the fill that was set, and the disabled look is measured against the
 * enabled look of the same widgets.
 */
#include "platform/widgets/shape.h"
#include "test_support.h"

#include <QGraphicsOpacityEffect>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Shape, ClickNeedsPressAndReleaseInsideWithTheLeftButton)
{
    platform::Shape shape(nullptr, QStringLiteral("Button"));
    shape.resize(80, 40);
    shape.show();
    int clicks = 0;
    QObject::connect(&shape, &platform::Shape::clicked, [&] { ++clicks; });

    QTest::mouseClick(&shape, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(&shape, Qt::RightButton, {}, QPoint(40, 20));
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(&shape, Qt::LeftButton, {}, QPoint(40, 20));
    // x = 200 lies well outside the 80-pixel width, so the press has no matching release inside.
    QTest::mouseRelease(&shape, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(clicks, 1) << "released outside";
    shape.setEnabled(false);
    QTest::mouseClick(&shape, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(clicks, 1) << "disabled";
}

TEST(Shape, WithoutHitTestClicksReachWhatLiesUnder)
{
    platform::Shape under;
    under.resize(100, 100);
    // Owned by its parent on the stack, so it is not deleted here.
    auto* over = new platform::Shape(&under);
    over->setGeometry(0, 0, 100, 100);
    over->setHitTest(false);
    under.show();
    int underClicks = 0;
    int overClicks = 0;
    QObject::connect(&under, &platform::Shape::clicked, [&] { ++underClicks; });
    QObject::connect(over, &platform::Shape::clicked, [&] { ++overClicks; });
    // The click goes to the window and not to a widget, so Qt itself picks the receiver. Sent
    // straight to a widget, it would skip the very hit test being checked.
    QTest::mouseClick(under.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(overClicks, 0);
    EXPECT_EQ(underClicks, 1);
}

TEST(Shape, PaintsEveryFillKind)
{
    platform::Shape shape;
    shape.resize(60, 30);
    shape.setStroke(Qt::green, 3);
    shape.setCornerRadius(8);
    shape.setText(QStringLiteral("Ru"));
    shape.setPicture(QStringLiteral("▶"));
    using Fill = platform::Shape::Fill;
    // One shape takes the fills in turn, so each pass also repaints over settings left by the one
    // before.
    for (Fill fill : {Fill::None, Fill::Solid, Fill::LinearGradient, Fill::RadialGradient}) {
        shape.setFill(fill, QColor(0xFF0D0D0D), QColor(0xFF393939));
        const QImage picture = shape.grab().toImage();
        EXPECT_EQ(picture.size(), QSize(60, 30));
        if (fill == Fill::Solid) {
            // The stroke is 3 pixels wide, so y = 4 is just past it, and x = 30 is the middle,
            // clear of the rounded corners.
            EXPECT_EQ(picture.pixelColor(30, 4), QColor(0xFF0D0D0D)) << "inside the stroke, away from the text";
        }
    }
}

// A disabled shape, disabled itself or through its container, is drawn dimmed: its fill stands
// out less from what lies under it and its text less from its fill. Enabled again, it looks as
// before.
TEST(Shape, DisabledIsDrawnDimmed)
{
    QWidget page;
    // A known, opaque page colour gives the contrast ratios a fixed reference.
    QPalette colours = page.palette();
    colours.setColor(QPalette::Window, QColor(0xFF1B1D22));
    page.setPalette(colours);
    page.setAutoFillBackground(true);
    page.resize(140, 70);
    auto* bar = new QWidget(&page);
    bar->setGeometry(page.rect());
    auto* button = new platform::Shape(bar, QStringLiteral("Read"));
    button->setGeometry(10, 10, 120, 50);
    button->setFill(platform::Shape::Fill::Solid, QColor(0xFF3D6FD6));
    button->setText(QStringLiteral("Read"));
    button->setTextAlignment(Qt::AlignCenter);
    page.show();

    // The shape starts at (10, 10), so this is 4 pixels in from its corner on both axes.
    const QPoint fillPoint(14, 14);  // inside the shape, away from its text
    const QRect textArea(40, 20, 60, 30);
    // Measures two ratios from the current look: fill against page, then text against what
    // surrounds it.
    const auto looks = [&] {
        const QImage picture = page.grab().toImage();
        return std::pair{testsupport::contrastRatio(picture.pixel(fillPoint), QColor(0xFF1B1D22).rgb()),
                         testsupport::textContrast(&page, textArea)};
    };
    const auto [fillEnabled, textEnabled] = looks();
    const QImage enabledPicture = page.grab().toImage();
    // Disabling a container disables its children in Qt, so both passes must dim the same button.
    for (QWidget* disabled : {static_cast<QWidget*>(button), bar}) {
        SCOPED_TRACE(disabled == button ? "the shape" : "its container");
        disabled->setEnabled(false);
        const auto [fill, text] = looks();
        // The factor asks for a clear drop, not a rounding difference: an enabled ratio of 5 has
        // to fall below 4.
        EXPECT_LT(fill, fillEnabled * 0.8);
        EXPECT_LT(text, textEnabled * 0.8);
        disabled->setEnabled(true);
        // The whole page must match pixel for pixel, which shows that dimming leaves nothing
        // behind.
        EXPECT_EQ(page.grab().toImage(), enabledPicture);
    }
}

TEST(Shape, TextChangesAreSignalled)
{
    platform::Shape shape;
    QStringList seen;
    QObject::connect(&shape, &platform::Shape::textChanged, [&](const QString& t) { seen << t; });
    shape.setText(QStringLiteral("A"));
    shape.setText(QString());
    // Clearing the text counts as a change; the null string it was cleared with compares equal to
    // "".
    EXPECT_EQ(seen, (QStringList{"A", ""}));
}

TEST(Opacity, SetAndReadBackFullOpacityDropsTheEffect)
{
    QWidget w;
    // Without an effect a widget reads as fully opaque.
    EXPECT_EQ(platform::opacity(&w), 1.0);
    platform::setOpacity(&w, 0.95);
    EXPECT_DOUBLE_EQ(platform::opacity(&w), 0.95);
    // Values below zero are clamped, so -1 reads back as 0.
    platform::setOpacity(&w, -1);
    EXPECT_EQ(platform::opacity(&w), 0.0);
    platform::setOpacity(&w, 1);
    // Full opacity removes the effect rather than keeping one at 1.0, and the value below is then
    // read from its absence.
    EXPECT_EQ(w.graphicsEffect(), nullptr);
    EXPECT_EQ(platform::opacity(&w), 1.0);
}

}  // namespace

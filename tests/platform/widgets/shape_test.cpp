#include "platform/widgets/shape.h"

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
    auto* over = new platform::Shape(&under);
    over->setGeometry(0, 0, 100, 100);
    over->setHitTest(false);
    under.show();
    int underClicks = 0;
    int overClicks = 0;
    QObject::connect(&under, &platform::Shape::clicked, [&] { ++underClicks; });
    QObject::connect(over, &platform::Shape::clicked, [&] { ++overClicks; });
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
    for (Fill fill : {Fill::None, Fill::Solid, Fill::LinearGradient, Fill::RadialGradient}) {
        shape.setFill(fill, QColor(0xFF0D0D0D), QColor(0xFF393939));
        const QImage picture = shape.grab().toImage();
        EXPECT_EQ(picture.size(), QSize(60, 30));
        if (fill == Fill::Solid) {
            EXPECT_EQ(picture.pixelColor(30, 4), QColor(0xFF0D0D0D)) << "inside the stroke, away from the text";
        }
    }
}

TEST(Shape, TextChangesAreSignalled)
{
    platform::Shape shape;
    QStringList seen;
    QObject::connect(&shape, &platform::Shape::textChanged, [&](const QString& t) { seen << t; });
    shape.setText(QStringLiteral("A"));
    shape.setText(QString());
    EXPECT_EQ(seen, (QStringList{"A", ""}));
}

TEST(Opacity, SetAndReadBackFullOpacityDropsTheEffect)
{
    QWidget w;
    EXPECT_EQ(platform::opacity(&w), 1.0);
    platform::setOpacity(&w, 0.95);
    EXPECT_DOUBLE_EQ(platform::opacity(&w), 0.95);
    platform::setOpacity(&w, -1);
    EXPECT_EQ(platform::opacity(&w), 0.0);
    platform::setOpacity(&w, 1);
    EXPECT_EQ(w.graphicsEffect(), nullptr);
    EXPECT_EQ(platform::opacity(&w), 1.0);
}

}  // namespace

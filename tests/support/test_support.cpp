/*
 * Gives tests an event-loop wait, folders for their output and contrast measurements. A test's own
 * folder is built on the shared one, whose root the environment variable TEST_OUTPUT_DIR can
 * replace. Contrast goes through relative luminance; for text on screen, the two colours are first
 * picked out of a grab of the window.
 */
#include "test_support.h"

#include "platform/ui_dispatch.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace testsupport {

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return platform::processEventsUntil(done, timeoutMs);
}

QString outputDir(const QString& sub)
{
    QString base = qEnvironmentVariable("TEST_OUTPUT_DIR");
    if (base.isEmpty())
        base = QString::fromUtf8(TEST_OUTPUT_ROOT);
    const QString path = sub.isEmpty() ? base : base + QLatin1Char('/') + sub;
    QDir().mkpath(path);
    return path;
}

QString testOutputDir(const QString& sub)
{
    // Works only while a test runs: outside one, current_test_info returns null.
    return outputDir(sub + QLatin1Char('/')
                     + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
}

namespace {

double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

}  // namespace

double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps black from dividing by zero and sets the top of the scale: white on black is
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double textContrast(QWidget* window, const QRect& area)
{
    const QImage image = window->grab(area).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    const double back = luminance(background);
    // Starting from the background gives 1 for an area of a single colour. Taking the farthest
    // luminance passes over the blended pixels at glyph edges.
    double text = back;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (std::abs(luminance(it.key()) - back) > std::abs(text - back))
            text = luminance(it.key());
    return (std::max(back, text) + 0.05) / (std::min(back, text) + 0.05);
}

}  // namespace testsupport

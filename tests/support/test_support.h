#pragma once
// Small helpers shared by the test folders.
#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QString>
#include <functional>
#include <initializer_list>

class QWidget;

namespace testsupport {

// Runs the UI event loop until `done` holds; false after `timeoutMs` of real time.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The bytes of a list of values 0..255: bytes({0x00, 0x02, 0xAB}).
inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

// A folder under the build tree for files a test writes (created on demand).
QString outputDir(const QString& sub = {});
// The running test's own folder under outputDir(sub): ctest runs the tests of one file side by
// side, so two of them must never share a file.
QString testOutputDir(const QString& sub);

// Contrast ratio of two colours, as the web's accessibility rules count it: 1 (none) to 21.
double contrastRatio(QRgb a, QRgb b);

// Contrast ratio (as the web's accessibility rules count it, 1 to 21) of the text in `area` of the
// window's picture: the most common colour is the background, the colour farthest from it in
// luminance the text. 4.5 is the least for readable text.
double textContrast(QWidget* window, const QRect& area);

}  // namespace testsupport

#pragma once
// Small helpers shared by the test folders.
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace testsupport {

// Runs the UI event loop until `done` holds; false after `timeoutMs` of real time.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A folder under the build tree for files a test writes (created on demand).
QString outputDir(const QString& sub = {});

// Contrast ratio (as the web's accessibility rules count it, 1 to 21) of the text in `area` of the
// window's picture: the most common colour is the background, the colour farthest from it in
// luminance the text. 4.5 is the least for readable text.
double textContrast(QWidget* window, const QRect& area);

}  // namespace testsupport

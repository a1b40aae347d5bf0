#pragma once
// Small helpers shared by the test folders.
#include <QString>
#include <functional>

namespace testsupport {

// Runs the UI event loop until `done` holds; false after `timeoutMs` of real time.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A folder under the build tree for files a test writes (created on demand).
QString outputDir(const QString& sub = {});

}  // namespace testsupport

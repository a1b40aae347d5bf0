#pragma once
// Small helpers shared by the test folders.
#include <QByteArray>
#include <QString>
#include <functional>
#include <initializer_list>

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

}  // namespace testsupport

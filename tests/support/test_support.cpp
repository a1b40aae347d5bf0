#include "test_support.h"

#include "platform/ui_dispatch.h"

#include <QDir>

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

}  // namespace testsupport

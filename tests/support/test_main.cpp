// Every test executable runs with a QApplication on the main thread, which is the UI thread.
#include "platform/ui_dispatch.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::initUiThread();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

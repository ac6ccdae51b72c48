#pragma once

#include "TestEnvironment.h"

#include <QApplication>
#include <QString>
#include <QtTest>

#include <sys/types.h>

namespace testsupport {

// A private Xvfb for tests that need a real X server. It is started before
// the application object (so that Qt can use it) with -displayfd, which
// picks a free display number and reports it once the server is ready; the
// destructor stops it. Tests skip when it cannot start.
class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // False (with why()) when Xvfb is missing or does not come up in time.
    bool start(const QString &screen = QStringLiteral("1280x800x24"), int timeoutMs = 10000);
    void stop();

    bool isRunning() const { return mPid > 0; }
    QString displayName() const { return mDisplay; }
    QString why() const { return mWhy; }

    // The display a test main started, or null (then skipReason() says why).
    static XvfbDisplay *current();
    static void setCurrent(XvfbDisplay *display);
    static QString skipReason();
    static void setSkipReason(const QString &reason);

private:
    pid_t mPid = -1;
    QString mDisplay;
    QString mWhy;
};

// main() for tests that want a real X server: starts Xvfb, points DISPLAY and
// Qt's platform at it and runs the test on the xcb platform; without Xvfb the
// test runs offscreen and XvfbDisplay::current() is null, so it can skip.
} // namespace testsupport

#define OSPRAY_X11_TEST_MAIN(TestObject)                                                                              \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        testsupport::TestEnvironment environment;                                                                      \
        testsupport::XvfbDisplay xvfb;                                                                                 \
        if (xvfb.start()) {                                                                                            \
            qputenv("DISPLAY", xvfb.displayName().toLocal8Bit());                                                     \
            qputenv("QT_QPA_PLATFORM", "xcb");                                                                         \
            testsupport::XvfbDisplay::setCurrent(&xvfb);                                                               \
        } else {                                                                                                       \
            testsupport::XvfbDisplay::setSkipReason(xvfb.why());                                                       \
        }                                                                                                              \
        int result = 0;                                                                                                \
        {                                                                                                              \
            QApplication app(argc, argv);                                                                              \
            TestObject tc;                                                                                             \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            result = QTest::qExec(&tc, argc, argv);                                                                    \
        }                                                                                                              \
        testsupport::XvfbDisplay::setCurrent(nullptr);                                                                 \
        return result;                                                                                                 \
    }

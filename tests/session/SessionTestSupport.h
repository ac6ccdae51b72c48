#pragma once

// Shared pieces of the whole-session tests: waiting for states and pictures
// without blocking the handler's thread, and counting the process's threads.
#include "HandlerHarness.h"
#include "ImageCompare.h"
#include "ServerProcess.h"
#include "SessionAccount.h"
#include "WaitFor.h"
#include "XmppFixture.h"

#include "rfb/RfbEngine.h"
#include "session/RfbHandler.h"
#include "signalling/WebRtcHelper.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace sessiontest {

using SkvViewer::ConnectionState;

// The stand-in plug-in of the build (test programs do not sit beside it).
inline void usePluginOfTheBuild()
{
    WebRtcHelper::setPluginFileNameForTesting(testsupport::TestEnvironment::binDir() + QStringLiteral("/webrtc-plugin"));
}

// Makes the test program ready to sign in with link account `account` of the
// fixture's server: the server read, its CA trusted, the plug-in of the build
// used. An error text when something is missing.
inline QString prepareSessionTest(testsupport::XmppFixture *server, int account)
{
    *server = testsupport::XmppFixture::load();
    if (!server->isValid())
        return server->errorString();
    if (server->linkAccountCount < account)
        return QStringLiteral("the fixture has no link account %1").arg(account);
    if (!server->trustCa())
        return QStringLiteral("the fixture's CA cannot be read");
    usePluginOfTheBuild();
    return QString();
}

// Points the harness at link account `account`: the link and token the
// window would hand over, the server's options, the data-channel protocol of
// the command line and the TURN text of the link.
inline void aimAt(HandlerHarness &harness, const testsupport::XmppFixture &server, int account, int protocol = 0,
                  const QString &turn = QString())
{
    harness.handler()->setXmppArguments({QStringLiteral("ospray"), QStringLiteral("-p"), QString::number(protocol)});
    harness.setConnectionData(server.linkText(account), testsupport::XmppFixture::linkToken(account), turn,
                              testsupport::xmppOptionsFor(server));
}

using testsupport::waitFor;

// Waits until the handler has reported the state (counting from `from`).
inline bool waitForState(const HandlerHarness &harness, ConnectionState state, int timeoutMs = 20000, int from = 0)
{
    return waitFor(
        [&] {
            for (int i = from; i < harness.states.size(); ++i) {
                if (harness.states.at(i).first == state)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

inline QList<ConnectionState> stateList(const HandlerHarness &harness)
{
    QList<ConnectionState> out;
    for (const auto &entry : harness.states)
        out << entry.first;
    return out;
}

// Runs f on the handler's thread and waits for it with the event loop
// running, so that the handler's blocking calls to us are still answered.
template<class T>
T askHandler(SkvViewer::RfbHandler *handler, std::function<T()> f)
{
    auto result = std::make_shared<T>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        handler,
        [f, result, done] {
            *result = f();
            *done = true;
        },
        Qt::QueuedConnection);
    // Late, the caller gets T's default, which fails its comparison.
    if (!waitFor([&] { return done->load(); }, 10000))
        qWarning("the handler's thread did not answer within 10 s");
    return *result;
}

inline quint64 rectangleCount(SkvViewer::RfbHandler *handler, qint32 encoding)
{
    return askHandler<quint64>(handler, [handler, encoding] { return handler->engine()->rectangleCount(encoding); });
}

inline quint64 completedUpdates(SkvViewer::RfbHandler *handler)
{
    return askHandler<quint64>(handler, [handler] { return handler->engine()->completedUpdates(); });
}

// Waits until the framebuffer shows what the server has; lossy pictures pass
// with a PSNR bound (INFINITY: equal).
inline bool waitForSameImage(HandlerHarness &harness, testsupport::TestServerProcess &server, const QString &dir,
                             double minPsnr, QString *why, int timeoutMs = 15000)
{
    const QImage expected = server.dumpImage(dir);
    if (expected.isNull()) {
        *why = QStringLiteral("no dump");
        return false;
    }
    double p = 0;
    QImage got;
    const bool same = waitFor(
        [&] {
            got = harness.image();
            p = testsupport::psnr(expected, got);
            return std::isinf(minPsnr) ? std::isinf(p) : p >= minPsnr;
        },
        timeoutMs);
    if (!same) {
        *why = QStringLiteral("size %1x%2 vs %3x%4, PSNR %5, %6 pixels differ")
                   .arg(got.width())
                   .arg(got.height())
                   .arg(expected.width())
                   .arg(expected.height())
                   .arg(p)
                   .arg(testsupport::differingPixels(expected, got));
    }
    return same;
}

// Threads of this process with the given name.
inline int threadCount(const QString &name)
{
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name.left(15))
            ++n;
    }
    return n;
}

// Index of the first agent line that starts with the prefix, -1 when none.
inline int lineIndex(const QStringList &lines, const QString &prefix, int from = 0)
{
    for (int i = from; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(prefix))
            return i;
    }
    return -1;
}

} // namespace sessiontest

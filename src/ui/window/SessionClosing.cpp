/*
 * Ends the window's session once. begin() sets mClosing and cuts off the session, the curtain wait
 * and the session timer; a second call returns false. close() logs the SessionEnd event and then
 * stops the handler's thread, while closeDestroyed() runs begin() and a plain stop.
 */
#include "ui/window/SessionClosing.h"

#include "telemetry/TelvoLogger.h"
#include "ui/session/ViewerSession.h"
#include "ui/window/CurtainFlow.h"
#include "ui/window/SessionInformation.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

SessionClosing::SessionClosing(ViewerSession &session, CurtainFlow &curtain, QTimer &sessionTimer)
    : mSession(session)
    , mCurtain(curtain)
    , mSessionTimer(sessionTimer)
{
}

bool SessionClosing::begin()
{
    if (mClosing)
        return false;
    mClosing = true;
    mSession.beginClose();
    mCurtain.cancel();
    mSessionTimer.stop();
    return true;
}

void SessionClosing::close(const SessionInformation &information, const QElapsedTimer &clock)
{
    qDebug("start logStopSession ...");
    // An invalid clock (no first picture yet) gives 0 seconds, and build() then leaves eventData
    // out; 125400 ms gives 125.
    const qint64 seconds = clock.isValid() ? clock.elapsed() / 1000 : 0;
    qDebug() << "logStopSession : " << seconds;
    telemetry::telvo::TelvoLogger::instance().log(information.build(QStringLiteral("SessionEnd"), seconds));
    qDebug("exit logStopSession");
    qDebug("Enter stopRfbHandler ...");

    QElapsedTimer elapsed;
    elapsed.start();
    // Timed so that the log shows how long the thread took to stop and whether it did.
    const bool stopped = mSession.close();
    qDebug() << "RfbThread stoped: " << stopped << " time:" << elapsed.elapsed();
}

void SessionClosing::closeDestroyed()
{
    // The thread is stopped only when this is the first end; a window already closed skips it.
    if (begin())
        mSession.stop();
}

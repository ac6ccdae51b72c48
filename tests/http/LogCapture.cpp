/*
 * Copies each log message into a process-wide list guarded by a mutex, then passes it on to the
 * handler it displaced; construction empties the list and installs the capturing handler, and
 * destruction puts the displaced one back.
 */
#include "LogCapture.h"

#include <QtGlobal>

namespace testsupport {

namespace {

QMutex gMutex;
QStringList gLines;
QtMessageHandler gPrevious = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock's scope ends before chaining, so a displaced handler that logs again can still
        // take the mutex.
        QMutexLocker lock(&gMutex);
        gLines.append(message);
    }
    if (gPrevious)
        gPrevious(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    clear();
    gPrevious = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(gPrevious);
    gPrevious = nullptr;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&gMutex);
    return gLines;
}

int LogCapture::count(const QString &text) const
{
    QMutexLocker lock(&gMutex);
    int n = 0;
    for (const QString &line : qAsConst(gLines))
        n += line.contains(text) ? 1 : 0;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&gMutex);
    gLines.clear();
}

} // namespace testsupport

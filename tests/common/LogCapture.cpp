/*
 * Routes every Qt log message of the process into the one live capture. The constructor registers
 * the capture and installs the static handler. The handler appends each message under the mutex
 * and passes all but debug messages on to the handler it replaced. The destructor puts that
 * handler back before it unregisters the capture.
 */
#include "LogCapture.h"

#include <QMutexLocker>

namespace testsupport {

namespace {
// Guards the current capture and its entries: messages come from any thread,
// also while a capture is being taken down.
QMutex gMutex;
LogCapture *gCurrent = nullptr;
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&gMutex);
    gCurrent = this;
    // The replaced handler is kept so that the destructor can restore it and the handler can
    // forward to it.
    mPrevious = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(mPrevious);
    QMutexLocker lock(&gMutex);
    gCurrent = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&gMutex);
        if (!gCurrent)
            return;
        // A message with no category is filed under "default".
        gCurrent->mEntries.append({QString::fromLatin1(context.category ? context.category : "default"), message});
        previous = gCurrent->mPrevious;
    }
    // The call to the replaced handler happens after the lock is released, so the mutex is held
    // only while appending.
    if (type != QtDebugMsg && previous)
        previous(type, context, message);
}

QStringList LogCapture::messages(const QString &category) const
{
    QMutexLocker lock(&gMutex);
    QStringList out;
    for (const Entry &entry : mEntries) {
        if (category.isEmpty() || entry.category == category)
            out << entry.text;
    }
    return out;
}

int LogCapture::count(const QString &text, const QString &category) const
{
    int n = 0;
    // messages() copies the matching texts under the lock, so this loop runs without holding it.
    for (const QString &message : messages(category))
        n += message.contains(text) ? 1 : 0;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&gMutex);
    mEntries.clear();
}

} // namespace testsupport

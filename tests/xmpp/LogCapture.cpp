/*
 * Records every Qt log message, with its category, while an instance lives: the constructor
 * installs a static handler that appends into the instance held in sCurrent under its mutex, and
 * passes non-debug messages on to the handler found before. The query methods read a filtered copy
 * under the same mutex, so they can run while other threads log.
 */
#include "LogCapture.h"

#include <QMutexLocker>

LogCapture *LogCapture::sCurrent = nullptr;

LogCapture::LogCapture()
{
    // Set before the handler is installed, so the first message it receives already has an
    // instance to go to.
    sCurrent = this;
    mPrevious = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(mPrevious);
    sCurrent = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    LogCapture *self = sCurrent;
    if (!self)
        return;
    {
        QMutexLocker lock(&self->mMutex);
        self->mEntries.append({QString::fromLatin1(context.category ? context.category : "default"), msg});
    }
    // Keep the usual output for failures worth reading.
    if (type != QtDebugMsg && self->mPrevious)
        self->mPrevious(type, context, msg);
}

QStringList LogCapture::messages(const QString &category) const
{
    QMutexLocker lock(&mMutex);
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
    for (const QString &message : messages(category)) {
        if (message.contains(text))
            ++n;
    }
    return n;
}

QString LogCapture::all() const
{
    return messages().join(QLatin1Char('\n'));
}

void LogCapture::clear()
{
    QMutexLocker lock(&mMutex);
    mEntries.clear();
}

#include "LauncherEntry.h"

#include "TaskbarProgress.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDebug>

namespace platform {
namespace taskbar {

namespace {
const QString kProgress = QStringLiteral("progress");
const QString kProgressVisible = QStringLiteral("progress-visible");
const QString kUrgent = QStringLiteral("urgent");
} // namespace

LauncherEntry::LauncherEntry(QObject *parent)
    : QObject(parent)
{
}

LauncherEntry::~LauncherEntry()
{
    // A dock keeps an entry's hints after the window has gone.
    if (QCoreApplication::instance()
        && (mLastSent.value(kProgressVisible).toBool() || mLastSent.value(kUrgent).toBool()))
        send(QVariantMap{{kProgress, 0.0}, {kProgressVisible, false}, {kUrgent, false}});
}

QString LauncherEntry::appUri()
{
    return QStringLiteral("application://") + QLatin1String(kDesktopFileId);
}

QVariantMap LauncherEntry::hintsFor(const TaskbarProgress &progress)
{
    using State = TaskbarProgress::DisplayState;
    const State state = progress.displayState();
    const qint64 span = qint64(progress.maximum()) - progress.minimum();
    const double share = span > 0 ? double(qint64(progress.value()) - progress.minimum()) / double(span) : 0.0;
    const bool amountShown = state != State::NoProgress && state != State::Indeterminate;
    return QVariantMap{
        {kProgress, amountShown ? share : 0.0},
        {kProgressVisible, state != State::NoProgress},
        {kUrgent, state == State::Error},
    };
}

void LauncherEntry::publish(const TaskbarProgress &progress)
{
    const QVariantMap hints = hintsFor(progress);
    if (hints == mLastSent)
        return;
    send(hints);
}

void LauncherEntry::send(const QVariantMap &hints)
{
    mLastSent = hints;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(QLatin1String(kObjectPath), QLatin1String(kInterface),
                                                     QLatin1String(kSignal));
    update << appUri() << hints;
    if (!bus.send(update))
        qDebug() << "Launcher entry not updated:" << bus.lastError().message();
}

} // namespace taskbar
} // namespace platform

#include "ShellFolder.h"

#include "platform/system/SystemErrorText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {
namespace shell {

namespace {
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
} // namespace

ShellFolder::ShellFolder(QObject *parent)
    : QObject(parent)
{
    registerResultText(kFolderNotShown, QStringLiteral("The folder could not be shown"));
}

void ShellFolder::showItem(const QString &filePath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(filePath);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, filePath](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<> reply = *done;
        if (reply.isError()) {
            qDebug() << "File manager did not show the file:" << reply.error().name();
            openFolder(filePath);
            return;
        }
        emit finished(filePath, 0);
    });
}

void ShellFolder::openFolder(const QString &filePath)
{
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
    emit finished(filePath, opened ? 0 : kFolderNotShown);
}

} // namespace shell
} // namespace platform

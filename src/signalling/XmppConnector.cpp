/*
 * Drives one client's connection attempts. connectToServer stores the configuration and calls
 * attempt; client errors arrive in onClientError, which either arms the zero-delay fallback timer
 * for one proxy-less try or arms the reconnection timer, whose timeout runs reconnect and then
 * attempt. Socket signals set mStreamStarted and clear the fallback flag, and mActive, cleared by
 * disconnectFromServer, stops every pending step.
 */
#include "signalling/XmppConnector.h"

#include <QNetworkProxy>
#include <QSslSocket>

XmppConnector::XmppConnector(QXmppClient *client)
    : QXmppLoggable(client)
    , mClient(client)
{
    mReconnectTimer.setSingleShot(true);
    mFallbackTimer.setSingleShot(true);
    // Interval 0 runs the fallback attempt from the event loop after the error handler has
    // returned.
    mFallbackTimer.setInterval(0);
    connect(&mReconnectTimer, &QTimer::timeout, this, &XmppConnector::reconnect);
    connect(&mFallbackTimer, &QTimer::timeout, this, &XmppConnector::attempt);
    connect(mClient, &QXmppClient::error, this, &XmppConnector::onClientError);
    connect(mClient, &QXmppClient::connected, this, &XmppConnector::onClientConnected);
}

XmppConnector::~XmppConnector() = default;

void XmppConnector::connectToServer(const QXmppConfiguration &config, const QXmppPresence &initialPresence,
                                    bool useDirectConnectionFallback)
{
    mUseDirectFallback = useDirectConnectionFallback;
    mReconnectTimer.stop();
    mFallbackTimer.stop();
    mConfig = config;
    // The schedule below replaces the library's.
    mConfig.setAutoReconnectionEnabled(false);
    mPresence = initialPresence;
    mTries = 0;
    mDirectFallbackActive = false;
    mActive = true;
    attempt();
}

void XmppConnector::disconnectFromServer()
{
    mActive = false;
    mReconnectTimer.stop();
    mFallbackTimer.stop();
    mDirectFallbackActive = false;
    mClient->disconnectFromServer();
}

bool XmppConnector::hasRealProxy() const
{
    const QNetworkProxy::ProxyType type = mConfig.networkProxy().type();
    // DefaultProxy counts as none, so the fallback and the proxy log line apply only to an
    // explicitly set proxy.
    return type != QNetworkProxy::NoProxy && type != QNetworkProxy::DefaultProxy;
}

void XmppConnector::watchSocket()
{
    if (mSocket)
        return;
    // The stream's socket is private to the library; it is the client's only
    // QSslSocket and lives as long as the client.
    mSocket = mClient->findChild<QSslSocket *>();
    if (!mSocket) {
        warning(QStringLiteral("XMPP socket not found: the direct connection fallback is off"));
        return;
    }
    connect(mSocket, &QSslSocket::connected, this, &XmppConnector::onSocketConnected);
    connect(mSocket, &QSslSocket::disconnected, this, &XmppConnector::onSocketDisconnected);
}

void XmppConnector::attempt()
{
    if (!mActive)
        return;
    watchSocket();
    mStreamStarted = false;
    mStreamErrorSeen = false;
    QXmppConfiguration config = mConfig;
    const bool direct = mDirectFallbackActive;
    if (direct) {
        info(QStringLiteral("Connecting through direct connection fallback"));
        // Only this attempt's copy loses the proxy; mConfig keeps it for later reconnections.
        config.setNetworkProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else if (!hasRealProxy()) {
        info(QStringLiteral("Connecting without using a proxy"));
    } else {
        info(QStringLiteral("Connecting through proxy %1:%2")
                 .arg(mConfig.networkProxy().hostName())
                 .arg(mConfig.networkProxy().port()));
    }
    emit attemptStarted(!direct && hasRealProxy(), direct);
    mClient->connectToServer(config, mPresence);
}

void XmppConnector::reconnect()
{
    if (!mActive)
        return;
    debug(QStringLiteral("Reconnecting to server"));
    ++mTries;
    attempt();
}

void XmppConnector::onSocketConnected()
{
    // The library sends the stream header as soon as the socket connects.
    mStreamStarted = true;
}

void XmppConnector::onSocketDisconnected()
{
    // Any disconnect ends the fallback, so the next attempt goes through the proxy again.
    mDirectFallbackActive = false;
}

void XmppConnector::onClientConnected()
{
    mTries = 0;
}

void XmppConnector::onClientError(QXmppClient::Error error)
{
    // After disconnectFromServer, errors are only reported and never rescheduled.
    if (!mActive) {
        emit errorOccurred(error);
        return;
    }
    // For example, if a proxy refuses before the socket connects and the fallback is allowed and
    // not yet tried, the error is swallowed and one direct attempt follows. Without a watched
    // socket there is no fallback.
    if (error == QXmppClient::SocketError && hasRealProxy() && mUseDirectFallback
        && !mDirectFallbackActive && !mStreamStarted && mSocket) {
        warning(QStringLiteral("Direct connection fallback trying"));
        mDirectFallbackActive = true;
        mFallbackTimer.start();
        return;
    }
    if (error == QXmppClient::SocketError)
        mDirectFallbackActive = false;
    // A socket error after a stream error, while its timer still runs, keeps that timer and its
    // delay.
    if (error == QXmppClient::SocketError && mStreamErrorSeen && mReconnectTimer.isActive()) {
        emit errorOccurred(error);
        return;
    }
    if (error == QXmppClient::XmppStreamError)
        mStreamErrorSeen = true;

    // A negative delay from the schedule means no reconnection; the error is still reported.
    const int delay = mDelays.delayFor(error, mTries);
    if (delay >= 0) {
        mReconnectTimer.start(delay);
        emit reconnectionScheduled(delay, mTries);
    }
    emit errorOccurred(error);
}

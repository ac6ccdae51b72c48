#pragma once

#include "signalling/XmppReconnectionDelays.h"

#include <QPointer>
#include <QTimer>

#include <QXmppClient.h>
#include <QXmppConfiguration.h>
#include <QXmppLogger.h>
#include <QXmppPresence.h>

class QSslSocket;

// Connection attempts of one QXmppClient, with the direct-connection fallback
// and the reconnection schedule that the library does not have.
//
// The library's own automatic reconnection is switched off. When a socket
// error ends an attempt through a real proxy before the stream started, and
// the configuration allows it, one more attempt goes straight to the server
// at once, and that error is not reported. Every other error is reported by
// errorOccurred() after the single-shot reconnection timer was (re)started
// with the schedule's delay. The tries counter grows with every reconnection
// and is reset when a stream is connected. When the server ends a stream
// with a stream error (a resource conflict, a shutdown) and then closes the
// socket, the socket error belongs to the same failure and keeps the stream
// error's delay.
//
// Lives on the client's thread as its child; its log lines go out through the
// client's log signal.
class XmppConnector : public QXmppLoggable
{
    Q_OBJECT

public:
    explicit XmppConnector(QXmppClient *client);
    ~XmppConnector() override;

    void setDelays(const XmppReconnectionDelays &delays) { mDelays = delays; }
    XmppReconnectionDelays delays() const { return mDelays; }

    // First attempt with this configuration; later attempts reuse it. The
    // fallback is an option of ours: QXmppConfiguration has none.
    void connectToServer(const QXmppConfiguration &config, const QXmppPresence &initialPresence,
                         bool useDirectConnectionFallback);
    // Stops the schedule and any fallback, then disconnects the client.
    void disconnectFromServer();

    QXmppClient *client() const { return mClient; }
    const QXmppConfiguration &configuration() const { return mConfig; }
    bool useDirectConnectionFallback() const { return mUseDirectFallback; }
    int tries() const { return mTries; }
    bool isReconnectionScheduled() const { return mReconnectTimer.isActive(); }
    int reconnectionDelay() const { return mReconnectTimer.interval(); }
    bool isDirectFallbackActive() const { return mDirectFallbackActive; }

signals:
    // An error that the session should know of (the fallback's is not).
    void errorOccurred(QXmppClient::Error error);
    // The reconnection timer was (re)started.
    void reconnectionScheduled(int delayMs, int tries);
    // A connection attempt starts; direct is true for the fallback.
    void attemptStarted(bool viaProxy, bool directFallback);

private:
    void attempt();
    void reconnect();
    void onClientError(QXmppClient::Error error);
    void onClientConnected();
    void onSocketConnected();
    void onSocketDisconnected();
    void watchSocket();
    bool hasRealProxy() const;

    QXmppClient *mClient;
    QPointer<QSslSocket> mSocket;
    QXmppConfiguration mConfig;
    QXmppPresence mPresence;
    XmppReconnectionDelays mDelays;
    QTimer mReconnectTimer;
    QTimer mFallbackTimer;
    int mTries = 0;
    bool mStreamStarted = false;
    bool mDirectFallbackActive = false;
    bool mStreamErrorSeen = false;
    bool mUseDirectFallback = false;
    bool mActive = false;
};

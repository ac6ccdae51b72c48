#pragma once

#include "rfb/ConnectionState.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbServerSettings.h"
#include "settings/XmppOptions.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <memory>

namespace SkvViewer {
class RfbHandler;
}

// Plays the window's side of the RFB handler, as the viewer window does it:
// the thread "rfb_handler_thread" with the handler moved to it (started runs
// slotStartHandler, finished slotFinishHandler), the per-start connections
// between window and handler (made when the handler reports it started,
// removed when it reports it stopped), receivers for the two blocking-queued
// signals, the session timer that ticks the server time-out while streaming,
// and the window's reactions to states and reconnection requests.
//
// Its stop is bounded and keeps delivering the calls queued to the window
// while it waits, so a handler inside a blocking-queued call cannot deadlock
// it; a thread still running after the bound is reported and left alone.
class HandlerHarness : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int sessionTimerInterval = 1000; // ms between server time-out ticks while streaming
        int reconnectDelay = 1000;       // stop .. start of a reconnection
        bool reactToStates = true;       // reconnect after the error states, as the window does
        int shortErrorDelay = 100;       // Error, Error_UnexpectedResponse
        int longErrorDelay = 5000;       // Error_Skv, Error_Busy, Error_XmppAgentServiceUnavailable
        int stopTimeout = 5000;
    };

    explicit HandlerHarness(const Options &options, QObject *parent = nullptr);
    ~HandlerHarness() override;

    SkvViewer::RfbHandler *handler() const { return mHandler.get(); }
    QThread *thread() const { return mThread.get(); }
    RfbFrameBuffer &frameBuffer() { return mFrameBuffer; }
    QImage image() const;

    // What slotStartConnection hands the handler on every start.
    void setConnectionData(const QString &link, const QString &token, const QString &turn,
                           const settings::XmppOptions &options);
    void setOrvoUser(const QString &name);

    // The window's connect: starts the thread (the handler then signs in).
    void connectSession();
    // The window's stop: quits the thread and waits at most the stop time-out,
    // delivering queued calls meanwhile. False when the thread still runs.
    bool stopSession();
    qint64 lastStopMs() const { return mLastStopMs; }

    // Every state the handler reported, in order, and when (ms since the harness was made).
    QList<QPair<SkvViewer::ConnectionState, QString>> states;
    QList<qint64> stateTimes;
    QStringList connectionErrors;
    int starts = 0;           // slotRfbHandlerStarted
    int stops = 0;            // slotRfbHandlerStoped
    int initData = 0;         // slotRfbInitData
    int reconnects = 0;       // reconnections begun (time-out or error state)
    int pauses = 0;           // blocking pause (true) calls
    int resumes = 0;          // blocking pause (false) calls
    int updateData = 0;       // blocking signalUpdateRfbData calls
    int closeAll = 0;
    QList<QPair<bool, int>> curtainAnswers;
    QStringList clipboardTexts;
    bool streaming = false;

    // The window's signals toward the handler (table of per-start connections).
signals:
    void signalConnectToServer(const QString &kvrJid, const QString &token, const QString &turnCredential,
                               const settings::XmppOptions &xmppOptions);
    void signalSendMessage(const QByteArray &message);
    void signalPauseStreaming();
    void signalUpdateEncoderOptions();
    void signalUpdatePixelFormat();
    void signalOrvoUserChanged(const QString &name);
    void signalActivateCurtainMode(bool activate);
    void signalSetViewPortToDisplay(int display);
    void signalDisableHostInput(bool disable);

    // For tests to wait on.
    void stateReported(SkvViewer::ConnectionState state, const QString &message);
    void handlerStarted();
    void handlerStopped();
    void reconnectBegun();

public slots:
    void slotRfbHandlerStarted();
    void slotRfbHandlerStoped();
    void slotRfbInitData(const SkvViewer::RfbServerSettings &settings);
    void slotUpdateRfbData(const SkvViewer::RfbServerSettings &settings);
    void slotPauseDisplaying(bool stop);
    void slotConnectionError(const QString &text);
    void slotConnectionStateChanged(SkvViewer::ConnectionState state, const QString &message);
    void slotReConnect();
    void slotClose();
    void slotSetClipboardText(const QString &text);
    void slotCurtainModeChanged(bool activate, int result);
    void slotViewPortStateChanged();

private:
    void connectHandler();
    void disconnectHandler();

    Options mOptions;
    RfbFrameBuffer mFrameBuffer; // the view's record
    std::unique_ptr<QThread> mThread;
    std::unique_ptr<SkvViewer::RfbHandler> mHandler;
    QList<QMetaObject::Connection> mConnections;
    QTimer mSessionTimer;
    QString mLink;
    QString mToken;
    QString mTurn;
    settings::XmppOptions mXmppOptions;
    QString mOrvoUser;
    QElapsedTimer mClock;
    qint64 mLastStopMs = 0;
    bool mClosing = false;
};

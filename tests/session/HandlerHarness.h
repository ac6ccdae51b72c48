#pragma once

#include "rfb/ConnectionState.h"
#include "settings/XmppOptions.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;
class RfbFrameBuffer;
class SkvViewerWindow;

namespace SkvViewer {
class RfbHandler;
}

// The session tests' window: a real SkvViewerWindow with its own session
// (ViewerSession: the handler, its thread "rfb_handler_thread", the
// connections made on each start of the handler and removed on each stop, the
// stop with its bound), its session timer, and its reactions to states and
// reconnection requests. The harness only starts and stops it the way the
// application and the window's own timers do, and records what the handler
// reported.
class HandlerHarness : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int sessionTimerInterval = 1000; // ms between server time-out ticks while streaming
        int reconnectDelay = 1000;       // stop .. start of a reconnection
        bool reactToStates = true;       // reconnect after the error states
        int stopTimeout = 5000;          // bound of the wait for the handler's thread
    };

    explicit HandlerHarness(const Options &options, QObject *parent = nullptr);
    ~HandlerHarness() override;

    SkvViewerWindow *window() const { return mWindow.get(); }
    SkvViewer::RfbHandler *handler() const;
    QThread *thread() const;
    // The view's framebuffer record, which the handler's engine writes.
    RfbFrameBuffer &frameBuffer();
    QImage image();

    // The link data of START: the link's text (scheme and authority), its
    // token and TURN parameters, and the XMPP options.
    void setConnectionData(const QString &link, const QString &token, const QString &turn,
                           const settings::XmppOptions &options);
    // START's "user", handed on as the application object does.
    void setOrvoUser(const QString &name);

    // The window's connect: shown the first time (its first show connects),
    // afterwards its connect slot, as a reconnection calls it.
    void connectSession();
    // The window's stop. False when the thread still runs after the bound.
    bool stopSession();
    // The window's reconnection: stop, then start again after the delay.
    void slotReConnect();
    qint64 lastStopMs() const { return mLastStopMs; }

    // Reconnections the window began (server time-out or error state).
    int reconnects() const;
    bool streaming() const;

    // Blocking calls of the handler into the window, counted as the handler
    // makes them.
    int pauses() const { return mPauses.load(); }   // signalPauseDisplaying(true)
    int resumes() const { return mResumes.load(); } // signalPauseDisplaying(false)
    int updateData() const { return mUpdateData.load(); }

    // What the handler reported, in order, and when (ms since the harness was made).
    QList<QPair<SkvViewer::ConnectionState, QString>> states;
    QList<qint64> stateTimes;
    QStringList connectionErrors;
    int starts = 0;   // the handler started on its thread
    int stops = 0;    // ... and stopped
    int initData = 0; // framebuffer descriptions the window took (it then streams)
    int closeAll = 0;
    QList<QPair<bool, int>> curtainAnswers;
    QStringList clipboardTexts;

signals:
    // Relayed to the window's own signal, which its connections carry to the handler.
    void signalActivateCurtainMode(bool activate);

    void stateReported(SkvViewer::ConnectionState state, const QString &message);
    void handlerStarted();
    void handlerStopped();

private:
    std::unique_ptr<SkvViewerWindow> mWindow;
    QElapsedTimer mClock;
    qint64 mLastStopMs = 0;
    bool mShown = false;
    std::atomic<int> mPauses{0};
    std::atomic<int> mResumes{0};
    std::atomic<int> mUpdateData{0};
};

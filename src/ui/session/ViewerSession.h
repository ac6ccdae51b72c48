#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class QThread;
class RfbFrameBuffer;

namespace SkvViewer {
class RfbHandler;
}

// The window's remote session, without a widget of its own: the RFB handler
// on its thread "rfb_handler_thread", when the connections of each run between
// the handler (and its engine) and the window's side are made and removed, the
// bounded stops, the reconnection timers and the teardown. It knows the window
// only as the object whose queued calls from the handler it delivers while it
// waits, and through the wiring it is given; what the window must do, it asks
// for by its signals.
//
// Every wait for the thread is bounded and keeps delivering the calls the
// handler makes into the window meanwhile (two of them block the handler until
// the window has run them); a thread still running after the bound is logged
// and left to end, and a start asked for meanwhile follows its end, so a
// scheduled reconnection is never dropped.
class ViewerSession : public QObject
{
    Q_OBJECT
public:
    // Bounds of the waits for the handler's thread; tests shorten them.
    static constexpr int kThreadStopWaitMs = 5000;
    static constexpr int kReconnectRestartMs = 1000;

    // The connections between the handler (with its engine) and the window's
    // side; the session says when they are made and removed.
    class Wiring
    {
    public:
        virtual ~Wiring() = default;
        // The connections of one run: made on each start of the handler,
        // removed on each stop.
        virtual void connectRun(SkvViewer::RfbHandler *handler) = 0;
        virtual void disconnectRun() = 0;
        // Closing: the run's connections and whatever else of the handler or
        // its engine reaches the window's side.
        virtual void disconnectAll(SkvViewer::RfbHandler *handler) = 0;
    };

    // window: whose queued calls from the handler a stop delivers; the
    // handler writes into frameBuffer, and shares it, so that a thread left
    // running keeps it. The wiring outlives the session.
    ViewerSession(QObject *window, std::shared_ptr<RfbFrameBuffer> frameBuffer, Wiring &wiring);
    // The owner stops the session while it is whole (close(), or beginClose()
    // and stop()). Nothing is delivered to the window from here: a thread
    // still running after one more bounded wait is handed the thread and the
    // handler, to let go of once it ends.
    ~ViewerSession() override;

    // The thread and the handler, made once; the handler starts with this user name.
    void create(const QString &orvoUser);
    SkvViewer::RfbHandler *handler() const { return mHandler.get(); }
    QThread *thread() const { return mThread; }

    // Starts the handler's thread. False when the last stop gave up waiting
    // for a thread that still ends: the start then follows its end.
    bool start();
    // The handler has started: makes the connections of this run and hands
    // it the user name. False for a start notice of a run that is ending.
    bool attach(const QString &orvoUser);
    // The handler has stopped: removes the connections of the run.
    void detach();
    // Quits the handler's thread and waits for it within the bound. False
    // when it was not running or still runs after the bound.
    bool stop();
    bool isStopping() const { return mStopping; }

    // Closing: no reconnection any more, no start notice is taken, and every
    // connection between the handler and the window's side is removed.
    void beginClose();
    // beginClose(), lets what is under way be delivered, then stops the
    // thread. True when it ended.
    bool close();

    // A reconnection after an error state: reconnectDue after the delay
    // (scaled for tests). One at a time; a later one starts the delay again.
    void scheduleReconnect(int delayMs);
    // The connection is up again: the pending reconnection is not needed.
    void stopReconnectDelay() { mReconnectTimer.stop(); }
    // Drops the pending reconnection and a start that waits for the thread's end.
    void cancelReconnect();
    // A reconnection begins: false while closing. Counted.
    bool beginReconnect();
    // restartDue after the restart pause that follows a reconnection's stop.
    void restartLater();
    bool isReconnectPending() const;
    int reconnections() const { return mReconnections; }

    void setThreadStopWaitMs(int ms) { mThreadStopWaitMs = ms; }
    void setReconnectRestartMs(int ms) { mRestartTimer.setInterval(ms); }
    void setReconnectDelayScale(double scale) { mReconnectDelayScale = scale; }
    // Off: error states are shown but start no reconnection.
    void setReconnectOnErrorStates(bool on) { mReconnectOnErrorStates = on; }

signals:
    // The delay after an error state is over: the window reconnects.
    void reconnectDue();
    // The handler's thread is to start again: after a reconnection's pause,
    // or once a thread that a stop gave up on has ended.
    void restartDue();

private:
    void onThreadFinished();
    void deliverWindowCalls();

    QObject *mWindow;
    std::shared_ptr<RfbFrameBuffer> mFrameBuffer;
    Wiring &mWiring;
    std::shared_ptr<SkvViewer::RfbHandler> mHandler;
    QThread *mThread = nullptr;

    // One reconnection at a time: the delay after an error state, then the
    // pause between stopping the handler's thread and starting it again.
    QTimer mReconnectTimer;
    QTimer mRestartTimer;
    double mReconnectDelayScale = 1.0;
    int mThreadStopWaitMs = kThreadStopWaitMs;
    bool mReconnectOnErrorStates = true;
    int mReconnections = 0;
    bool mStopping = false;
    bool mClosing = false;
    // A stop gave up waiting for the thread, which still ends; a start asked
    // for meanwhile follows its end.
    bool mThreadStopPending = false;
    bool mStartWhenStopped = false;
};

#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <memory>

class QThread;
class SkvViewerWindow;
class SkvViewWidget;

namespace SkvViewer {
class RfbHandler;
}

// The window's remote session, without a widget of its own: the RFB handler
// on its thread "rfb_handler_thread", the connections between the handler
// (and its engine) and the window's side that exist while the thread runs,
// the bounded stops, the reconnection timers and the teardown. The window
// keeps its widgets and its reactions to states; it starts, stops and closes
// the session through this class.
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

    // The window's restart and reconnection slots are reached from the
    // timers; the view's framebuffer record is what the handler writes.
    ViewerSession(SkvViewerWindow *window, SkvViewWidget *view, QTimer *sessionTimer);
    // Nothing of the handler reaches the window any more; the thread is
    // stopped within its bound, or, still running, handed the thread and the
    // handler to let go of once it ends.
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

    // Closing: no reconnection any more, and no start notice is taken.
    void beginClose();
    // Removes every connection from the handler to the window, lets what is
    // under way be delivered, then stops the thread. True when it ended.
    bool close();

    // A reconnection after an error state: the window's slotReConnect after
    // the delay (scaled for tests). One at a time; a later one starts the
    // delay again.
    void scheduleReconnect(int delayMs);
    // The connection is up again: the pending reconnection is not needed.
    void stopReconnectDelay() { mReconnectTimer.stop(); }
    // Drops the pending reconnection and a start that waits for the thread's end.
    void cancelReconnect();
    // A reconnection begins: false while closing. Counted.
    bool beginReconnect();
    // The start that follows a reconnection's stop, after the restart pause.
    void restartLater();
    bool isReconnectPending() const;
    int reconnections() const { return mReconnections; }

    void setThreadStopWaitMs(int ms) { mThreadStopWaitMs = ms; }
    void setReconnectRestartMs(int ms) { mRestartTimer.setInterval(ms); }
    void setReconnectDelayScale(double scale) { mReconnectDelayScale = scale; }
    // Off: error states are shown but start no reconnection.
    void setReconnectOnErrorStates(bool on) { mReconnectOnErrorStates = on; }

    // The connections between the window's side and the handler that exist
    // while the handler's thread runs.
    static QList<QMetaObject::Connection> connectHandler(SkvViewerWindow *window, SkvViewWidget *view,
                                                         QTimer *sessionTimer, SkvViewer::RfbHandler *handler);

private:
    void onThreadFinished();
    void disconnectFromWindow();
    void deliverWindowCalls();

    SkvViewerWindow *mWindow;
    SkvViewWidget *mView;
    QTimer *mSessionTimer;
    std::shared_ptr<SkvViewer::RfbHandler> mHandler;
    QThread *mThread = nullptr;
    QList<QMetaObject::Connection> mConnections; // made on each handler start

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

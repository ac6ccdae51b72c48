#pragma once

class CurtainFlow;
class QElapsedTimer;
class QTimer;
class SessionInformation;
class ViewerSession;

// The end of the window's session, once, whichever way the window goes:
// closed (by the user, the controller's CLOSE, a lost controller link or the
// remote side) or destroyed while still open. The window keeps its own part
// of closing: the controller hears why, the special-keys choice is saved.
class SessionClosing
{
public:
    SessionClosing(ViewerSession &session, CurtainFlow &curtain, QTimer &sessionTimer);

    // Cuts the session off from the window: no reconnection, nothing of the
    // handler reaches the window any more, no curtain answer is awaited, the
    // session timer stops. False when the session was ending already.
    bool begin();
    bool isClosing() const { return mClosing; }
    // The session's length in whole seconds since the first picture (`clock`,
    // invalid before it) goes to the remote-management channel; then the
    // handler's thread is stopped within its bound.
    void close(const SessionInformation &information, const QElapsedTimer &clock);
    // A window destroyed without being closed: begin() and the thread's stop,
    // which delivers what the handler has posted to the window, while the
    // window's members are whole.
    void closeDestroyed();

private:
    ViewerSession &mSession;
    CurtainFlow &mCurtain;
    QTimer &mSessionTimer;
    bool mClosing = false;
};

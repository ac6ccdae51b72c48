#pragma once

#include "ui/session/ViewerSession.h"

#include <QList>
#include <QMetaObject>

class ActionBarWidget;
class SkvViewerWindow;

namespace SkvViewer {
class RfbHandler;
}

// Every connection between the window's side (the window, its view, its
// action bar and its session timer) and the session's handler with its
// engine: those that last the window's life, those of each run, and their
// removal when the window closes. The handler and its engine live on the
// handler's thread: every connection with the window or the view is queued,
// and only two make the handler wait for the window.
class SessionWiring : public ViewerSession::Wiring
{
public:
    // Reaches the window's view and session timer when it connects.
    explicit SessionWiring(SkvViewerWindow *window);

    // Made once: the handler's start and stop notices, and the bar's display
    // commands to the engine.
    void connectLasting(SkvViewer::RfbHandler *handler, ActionBarWidget *bar);

    void connectRun(SkvViewer::RfbHandler *handler) override;
    void disconnectRun() override;
    void disconnectAll(SkvViewer::RfbHandler *handler) override;

private:
    SkvViewerWindow *mWindow;
    QList<QMetaObject::Connection> mRun; // made on each start of the handler
};

#pragma once

class QWidget;

namespace SkvViewer {

// The window's full-screen toggle: the status bar hides in full screen and
// shows again when leaving it.
class FullScreenToggle
{
public:
    // Switches the window into or out of full screen; true when it entered.
    static bool toggle(QWidget *window, QWidget *statusBar);
};

} // namespace SkvViewer

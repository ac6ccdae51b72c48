#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace SkvViewer {

// The window's key path: every key event of any widget of one window (not
// of its dialogs, which are windows of their own) goes to a handler before
// the widgets or the shortcuts see it, and the window's activation changes
// are reported. Installed on the application.
class WindowKeyFilter : public QObject
{
    Q_OBJECT
public:
    // keyHandler: true when the key was taken (the widgets then never see it).
    using KeyHandler = std::function<bool(QKeyEvent *)>;
    using ActivationHandler = std::function<void(bool active)>;

    WindowKeyFilter(QWidget *window, KeyHandler keyHandler, ActivationHandler activationHandler,
                    QObject *parent = nullptr);
    ~WindowKeyFilter() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool belongsToWindow(QObject *watched) const;

    QPointer<QWidget> mWindow;
    KeyHandler mKeyHandler;
    ActivationHandler mActivationHandler;
};

} // namespace SkvViewer

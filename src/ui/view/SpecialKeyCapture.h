#pragma once

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace platform {
class KeyboardGrab;
}

namespace SkvViewer {

// "Send Special Keys": while the action is checked and the view has the
// focus in the active window, the keyboard is grabbed so that the keys the
// desktop would act on reach the remote side. The grab goes as soon as one
// condition fails (focus or activation lost, action unchecked, view hidden
// or destroyed). The view tells it when focus or activation changed.
class SpecialKeyCapture : public QObject
{
    Q_OBJECT
public:
    // grab: the platform's keyboard grab, owned.
    SpecialKeyCapture(QWidget *view, std::unique_ptr<platform::KeyboardGrab> grab, QObject *parent = nullptr);
    ~SpecialKeyCapture() override;

    // The action bar's "Send Special Keys" item; its checked state is read
    // on every change. Null: no capture.
    void setSpecialKeysAction(QAction *action);
    QAction *specialKeysAction() const { return mAction; }

    // The user wants special keys sent and the view has the focus.
    bool isActive() const;
    // The keyboard is held right now.
    bool isCapturing() const;

    // Grabs or releases to match the conditions.
    void update();
    void release();

    platform::KeyboardGrab *keyboardGrab() const { return mGrab.get(); }

private:
    QPointer<QWidget> mView;
    QPointer<QAction> mAction;
    QMetaObject::Connection mToggled;
    std::unique_ptr<platform::KeyboardGrab> mGrab;
};

} // namespace SkvViewer

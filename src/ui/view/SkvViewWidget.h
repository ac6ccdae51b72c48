#pragma once

#include "platform/keyboard/KeyboardGrab.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbServerSettings.h"
#include "rfb/keys/RfbKeySymListener.h"
#include "ui/view/KeySequenceEntry.h"
#include "ui/view/PointerInput.h"
#include "ui/view/RemoteViewSettings.h"
#include "ui/view/SkvFitController.h"
#include "ui/view/SkvKeyInput.h"
#include "ui/view/SkvViewerFitType.h"
#include "ui/view/TypingKeyboardState.h"
#include "ui/view/ViewFrameCopier.h"
#include "ui/view/ViewScaler.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

class LogWriter;
class QAction;
class RfbKeySym;

namespace platform {
class SystemKeyboardState;
} // namespace platform

namespace SkvViewer {
class ClipboardKeySender;
class SpecialKeyCapture;
class WindowKeyFilter;
} // namespace SkvViewer

// The remote screen. It shares the framebuffer record that the engine's
// decoders write into; every 25 ms between a display resume and the next
// pause it copies what changed into its own image, hands the changed frame
// on for the recorder and repaints the changed area, 1:1 or scaled into the
// fit target. A tick that finds nothing changed lets the refresh rest until
// the engine reports a finished update (wakeRefresh), so a static screen
// costs no wake-ups; the wake-up itself refreshes when the last tick is an
// interval ago. It is also where pointer input and key symbols become
// RFB messages (sendMessage).
class SkvViewWidget : public QWidget, public RfbKeySymListener
{
    Q_OBJECT
public:
    static constexpr int kRefreshInterval = 25;

    explicit SkvViewWidget(QWidget *parent = nullptr);
    // keyboard: the process's SystemKeyboardState when null; grab: the X11
    // keyboard grab when null.
    SkvViewWidget(QWidget *parent, platform::SystemKeyboardState *keyboard,
                  std::unique_ptr<platform::KeyboardGrab> grab);
    ~SkvViewWidget() override;

    // Handed to the engine, which writes into it on its own thread. Shared:
    // a handler's thread that outlives the view keeps it until it ends.
    RfbFrameBuffer *frameBuffer() { return mFrameBuffer.get(); }
    std::shared_ptr<RfbFrameBuffer> sharedFrameBuffer() const { return mFrameBuffer; }

    // --- fit
    // Stores the fit type and target and reports the change (the window's first frame).
    void setFitType(SkvViewer::SkvViewerFitType type, int targetWidth, int targetHeight);
    // A fit operation's outcome: sizes, target and type; reports the change.
    void applyFit(SkvViewer::SkvViewerFitType type, const SkvViewer::FitResult &result);
    // Computes and applies a fit (SkvFitController::fit).
    void fitTo(SkvViewer::SkvViewerFitType type, const SkvViewer::FitInput &input);
    SkvViewer::SkvViewerFitType fitType() const { return mFitType; }
    QSize fitTarget() const { return mFitTarget; }
    // Where the image shows in the view.
    QRect displayRect() const;

    // --- display
    // The window's pause and resume around a re-allocation of the framebuffer
    // and after each update request. A resume starts the refresh only when it
    // is stopped, so frequent resumes never postpone the next refresh.
    void setDisplayPaused(bool paused);
    bool isDisplayPaused() const { return mDisplayPaused; }
    bool isRefreshRunning() const { return mRefreshTimer.isActive(); }
    // From any thread, when the engine has finished an update: a resting
    // refresh runs again, at once when its last tick is 25 ms ago (else its
    // next tick 25 ms later). Costs nothing while the refresh runs.
    void wakeRefresh();
    const QImage &image() const { return mCopier.image(); }
    QImage::Format imageFormat() const { return mImageFormat; }
    quint64 refreshTicks() const { return mRefreshTicks; }
    quint64 copiedPixels() const { return mCopier.copiedPixels(); }
    // Images the view holds: one, or two while a frame it handed out is held.
    int imageCount() const { return mCopier.imageCount(); }
    quint64 framesEmitted() const { return mFramesEmitted; }
    // The colours of an 8- or 16-bit pixel format by pixel value (the refresh
    // converts with it); empty for 32 bits.
    static std::vector<QRgb> buildColorTable(const RfbPixelFormat &format);

    // --- remote side
    int remoteWidth() const { return mRemoteWidth; }
    int remoteHeight() const { return mRemoteHeight; }
    SkvViewer::RemoteViewSettings remoteViewSettings() const { return mRemoteViewSettings; }
    bool isConnected() const { return mConnected; }
    bool isBestFitEnabled() const { return mBestFit; }
    void setRemoteOsType(int type);
    int remoteOsType() const { return mKeyInput.remoteOsType(); }

    // --- keys
    // The action bar's checkable "Send Special Keys" item (not owned).
    void setSpecialKeysAction(QAction *action);
    // "Send Special Keys" is on and the view has the focus.
    bool specialKeysActive() const;
    // The keyboard is grabbed for the special keys right now.
    bool isCapturingSpecialKeys() const;
    // Routes the key events of every widget of the window, and the window's
    // activation changes, through the key path; once, by the window.
    void installKeyPath(QWidget *window);
    // One key event of the window; true when it went to the remote side.
    bool processKeyEvent(QKeyEvent *event);
    void processFocusLoss();
    void processFocusRestoration();
    RfbKeySym *keyMapper() const { return mKeyMapper.get(); }
    // Types a clipboard key list on the US layout, from the event loop.
    bool typeKeys(const SkvViewer::KeySequence &keys);
    bool isTyping() const;

    void keySymEvent(quint32 keySym, bool down) override;

signals:
    void sendMessage(const QByteArray &message);
    void signalFitTypeChanged(SkvViewer::SkvViewerFitType currentFit, SkvViewer::SkvViewerFitType oldFit);
    void signalRfbSettingsChanged(const SkvViewer::RfbServerSettings &settings);
    void sigRemoteViewSettingsChanged(const SkvViewer::RemoteViewSettings &settings);
    // A changed frame, unscaled (shared, not copied).
    void sigClientFrame(const QImage &frame);
    void signalTriggerFullScreen();
    void signalExitFullScreen();

public slots:
    void slotUpdateRfbData(const SkvViewer::RfbServerSettings &settings);
    void slotConnectionState(bool isConnected);
    void slotRefreshBuffer();
    void onClientDesktopSize(uint width, uint height, uint dpiX, uint dpiY);
    void slotClearFocus();
    void slotActiveteFocus();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void restartRestingRefresh();
    void handleMouse(QMouseEvent *event);
    void send(const QVector<QByteArray> &messages);
    QSize remoteSize() const { return QSize(mRemoteWidth, mRemoteHeight); }
    QSize pointerArea() const;

    const std::shared_ptr<RfbFrameBuffer> mFrameBuffer = std::make_shared<RfbFrameBuffer>();
    SkvViewer::ViewFrameCopier mCopier;
    // The image at the display's size while that differs from the image's.
    SkvViewer::ViewScaler mScaler;
    QTimer mRefreshTimer;
    QElapsedTimer mLastRefresh;
    SkvViewer::SkvViewerFitType mFitType = SkvViewer::FitToOrigin;
    QSize mFitTarget = QSize(1024, 768);
    SkvViewer::RemoteViewSettings mRemoteViewSettings;
    QImage::Format mImageFormat = QImage::Format_Invalid;
    int mRemoteWidth = -1;
    int mRemoteHeight = -1;

    platform::SystemKeyboardState *mKeyboard;
    std::unique_ptr<LogWriter> mLogWriter;
    std::unique_ptr<RfbKeySym> mKeyMapper;
    SkvViewer::SkvKeyInput mKeyInput;
    SkvViewer::TypingKeyboardState mTypingKeyboard;
    std::unique_ptr<RfbKeySym> mTypingMapper;
    std::unique_ptr<SkvViewer::ClipboardKeySender> mTyper;
    std::unique_ptr<SkvViewer::SpecialKeyCapture> mSpecialKeys;
    std::unique_ptr<SkvViewer::WindowKeyFilter> mKeyFilter;
    SkvViewer::PointerInput mPointer;

    bool mDisplayPaused = false;
    // Set by a tick before it looks at the framebuffer and kept when it rests:
    // whoever finishes an update from then on wakes the refresh.
    std::atomic<bool> mRefreshResting{false};
    bool mConnected = false;
    bool mMouseInput = true;
    bool mBestFit = false;

    quint64 mRefreshTicks = 0;
    quint64 mFramesEmitted = 0;
};

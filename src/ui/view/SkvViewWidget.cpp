#include "ui/view/SkvViewWidget.h"

#include "platform/keyboard/KeyboardGrab.h"
#include "platform/keyboard/SystemKeyboardState.h"
#include "platform/keyboard/X11KeyboardGrab.h"
#include "rfb/RfbMessages.h"
#include "rfb/keys/LogWriter.h"
#include "rfb/keys/RfbKeySym.h"
#include "ui/view/ClipboardKeySender.h"
#include "ui/view/SpecialKeyCapture.h"
#include "ui/view/ViewPainter.h"
#include "ui/view/WindowKeyFilter.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

using namespace SkvViewer;

SkvViewWidget::SkvViewWidget(QWidget *parent)
    : SkvViewWidget(parent, nullptr, nullptr)
{
}

SkvViewWidget::SkvViewWidget(QWidget *parent, platform::SystemKeyboardState *keyboard,
                             std::unique_ptr<platform::KeyboardGrab> grab)
    : QWidget(parent)
    , mKeyboard(keyboard ? keyboard : &platform::SystemKeyboardState::instance())
    , mLogWriter(std::make_unique<LogWriter>())
    , mKeyMapper(std::make_unique<RfbKeySym>(this, mLogWriter.get(), mKeyboard))
    , mKeyInput(mKeyMapper.get(), mKeyboard)
    , mTypingMapper(std::make_unique<RfbKeySym>(this, mLogWriter.get(), &mTypingKeyboard))
{
    RfbServerSettings::registerMetaType();
    RemoteViewSettings::registerMetaType();
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    mRefreshTimer.setInterval(kRefreshInterval);
    connect(&mRefreshTimer, &QTimer::timeout, this, &SkvViewWidget::slotRefreshBuffer);
    mTyper = std::make_unique<ClipboardKeySender>(
        [this](quint32 virtualKey, quint32 keyData) { mTypingMapper->processKeyEvent(virtualKey, keyData); });
    if (!grab)
        grab = std::make_unique<platform::X11KeyboardGrab>();
    mSpecialKeys = std::make_unique<SpecialKeyCapture>(this, std::move(grab));
}

SkvViewWidget::~SkvViewWidget()
{
    mKeyFilter.reset();
    mSpecialKeys.reset(); // gives the keyboard back
    mTyper.reset();
    mRefreshTimer.stop();
    // The record is not released here: only the engine's thread changes its
    // memory, and it may still run; its last owner frees it.
}

// ------------------------------------------------------------------ fit

void SkvViewWidget::setFitType(SkvViewerFitType type, int targetWidth, int targetHeight)
{
    const SkvViewerFitType old = mFitType;
    mFitType = type;
    mFitTarget = QSize(targetWidth, targetHeight);
    update();
    emit signalFitTypeChanged(type, old);
}

void SkvViewWidget::applyFit(SkvViewerFitType type, const FitResult &result)
{
    setMinimumSize(result.minimumSize);
    setMaximumSize(result.maximumSize);
    setFitType(type, result.target.width(), result.target.height());
}

void SkvViewWidget::fitTo(SkvViewerFitType type, const FitInput &input)
{
    applyFit(type, SkvFitController::fit(type, input));
}

QRect SkvViewWidget::displayRect() const
{
    return ViewPainter::displayRect(mCopier.image().size(), mFitType, mFitTarget);
}

// ------------------------------------------------------------------ display

void SkvViewWidget::setDisplayPaused(bool paused)
{
    mDisplayPaused = paused;
    if (paused) {
        mRefreshTimer.stop();
        mCopier.clear();
        mScaler.clear();
        update();
        return;
    }
    if (!mRefreshTimer.isActive())
        mRefreshTimer.start();
}

std::vector<QRgb> SkvViewWidget::buildColorTable(const RfbPixelFormat &format)
{
    return ViewFrameCopier::colorTable(format);
}

void SkvViewWidget::wakeRefresh()
{
    if (mRefreshResting.exchange(false))
        QMetaObject::invokeMethod(this, &SkvViewWidget::restartRestingRefresh, Qt::QueuedConnection);
}

void SkvViewWidget::restartRestingRefresh()
{
    if (mDisplayPaused || mRefreshTimer.isActive())
        return;
    mRefreshTimer.start();
    // Rested a whole interval: the update shows at once, in this wake-up,
    // rather than in a tick of its own one interval later. The next tick
    // keeps the interval.
    if (!mLastRefresh.isValid() || mLastRefresh.hasExpired(kRefreshInterval))
        slotRefreshBuffer();
}

void SkvViewWidget::slotRefreshBuffer()
{
    ++mRefreshTicks;
    mLastRefresh.start();
    if (mDisplayPaused)
        return;
    // Before looking: an update that ends from here on finds the flag and wakes
    // the refresh; one that ended before has marked its rectangles already.
    mRefreshResting.store(true);
    const ViewFrameCopier::Result result = mCopier.refresh(*mFrameBuffer);
    if (result.changed.isEmpty()) {
        mRefreshTimer.stop();
        return;
    }
    mRefreshResting.store(false);
    if (!mScaler.isEmpty())
        mScaler.imageChanged(result.changed);
    const QImage &frame = mCopier.image();
    ++mFramesEmitted;
    emit sigClientFrame(frame);
    if (result.resized)
        update();
    else
        update(ViewPainter::viewRegion(result.changed, frame.size(), displayRect()));
}

void SkvViewWidget::paintEvent(QPaintEvent *event)
{
    if (mDisplayPaused)
        return;
    const QImage &frame = mCopier.image();
    if (frame.isNull())
        return;
    QPainter painter(this);
    const QRect display = displayRect();
    if (display.size() == frame.size() || display.isEmpty()) {
        mScaler.clear();
        ViewPainter::paint(painter, frame, display, event->region());
        return;
    }
    // Scaled where the image changed, then copied like a 1:1 image.
    ViewPainter::paint(painter, mScaler.scaled(frame, display.size()), display, event->region());
}

// ------------------------------------------------------------------ remote side

void SkvViewWidget::slotUpdateRfbData(const RfbServerSettings &settings)
{
    mRemoteWidth = settings.width;
    mRemoteHeight = settings.height;
    // Informational: the copy reads the format from the framebuffer itself.
    switch (settings.pixelFormat.bitsPerPixel) {
    case 8:
        mImageFormat = QImage::Format_Indexed8;
        break;
    case 16:
        mImageFormat = QImage::Format_RGB16;
        break;
    case 32:
        mImageFormat = QImage::Format_RGB32;
        break;
    default:
        break;
    }
    onClientDesktopSize(settings.width, settings.height, 0, 0);
    emit signalRfbSettingsChanged(settings);
}

void SkvViewWidget::onClientDesktopSize(uint width, uint height, uint dpiX, uint dpiY)
{
    const QString rule(80, QLatin1Char('='));
    qDebug().noquote() << rule;
    qDebug() << "DesktopSize changed: " << width << "x" << height << "  dpi: " << dpiX << ":" << dpiY;
    qDebug().noquote() << rule;
    mRemoteViewSettings.width = quint16(width);
    mRemoteViewSettings.height = quint16(height);
    mRemoteViewSettings.dpiX = dpiX;
    mRemoteViewSettings.dpiY = dpiY;
    emit sigRemoteViewSettingsChanged(mRemoteViewSettings);
}

void SkvViewWidget::slotConnectionState(bool isConnected)
{
    mConnected = isConnected;
    if (!isConnected) {
        mCopier.clear();
        mScaler.clear();
        mPointer.resetWheel();
        update();
    }
}

void SkvViewWidget::slotClearFocus()
{
    mMouseInput = false;
}

void SkvViewWidget::slotActiveteFocus()
{
    mMouseInput = true;
}

void SkvViewWidget::setRemoteOsType(int type)
{
    mKeyInput.setRemoteOsType(type);
}

// ------------------------------------------------------------------ pointer

QSize SkvViewWidget::pointerArea() const
{
    // The image as shown; the widget itself before there is one.
    const QRect shown = displayRect();
    return shown.isEmpty() ? size() : shown.size();
}

void SkvViewWidget::send(const QVector<QByteArray> &messages)
{
    if (!mConnected)
        return;
    for (const QByteArray &message : messages)
        emit sendMessage(message);
}

void SkvViewWidget::handleMouse(QMouseEvent *event)
{
    event->accept();
    if (!mMouseInput)
        return;
    send(mPointer.pointerEvent(event->pos(), pointerArea(), remoteSize(), event->buttons()));
}

void SkvViewWidget::mousePressEvent(QMouseEvent *event)
{
    handleMouse(event);
}

void SkvViewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    handleMouse(event);
}

void SkvViewWidget::mouseMoveEvent(QMouseEvent *event)
{
    handleMouse(event);
}

void SkvViewWidget::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // The position is cut to whole pixels (toPoint() would round it).
    const QPointF position = event->position();
    send(mPointer.wheelEvent(QPoint(int(position.x()), int(position.y())), pointerArea(), remoteSize(),
                             event->buttons(), event->angleDelta()));
}

// ------------------------------------------------------------------ keys

void SkvViewWidget::keySymEvent(quint32 keySym, bool down)
{
    if (mConnected)
        emit sendMessage(RfbMessages::keyEvent(down, keySym));
}

void SkvViewWidget::setSpecialKeysAction(QAction *action)
{
    mSpecialKeys->setSpecialKeysAction(action);
}

bool SkvViewWidget::specialKeysActive() const
{
    return mSpecialKeys->isActive();
}

bool SkvViewWidget::isCapturingSpecialKeys() const
{
    return mSpecialKeys->isCapturing();
}

void SkvViewWidget::installKeyPath(QWidget *window)
{
    mKeyFilter = std::make_unique<WindowKeyFilter>(
        window, [this](QKeyEvent *event) { return processKeyEvent(event); },
        [this](bool active) { active ? processFocusRestoration() : processFocusLoss(); });
}

bool SkvViewWidget::processKeyEvent(QKeyEvent *event)
{
    return event && mKeyInput.processKeyEvent(*event, specialKeysActive());
}

void SkvViewWidget::processFocusLoss()
{
    mKeyInput.focusLost();
}

void SkvViewWidget::processFocusRestoration()
{
    mKeyInput.focusRestored();
}

bool SkvViewWidget::typeKeys(const KeySequence &keys)
{
    return mTyper->start(keys);
}

bool SkvViewWidget::isTyping() const
{
    return mTyper->isTyping();
}

void SkvViewWidget::keyPressEvent(QKeyEvent *event)
{
    // Reached only when the window's key path is not installed or passed the key on.
    if (!processKeyEvent(event))
        QWidget::keyPressEvent(event);
}

void SkvViewWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (!processKeyEvent(event))
        QWidget::keyReleaseEvent(event);
}

void SkvViewWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    mSpecialKeys->update();
}

void SkvViewWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    mSpecialKeys->update();
}

void SkvViewWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        mSpecialKeys->update();
}

void SkvViewWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    mSpecialKeys->update();
}

bool SkvViewWidget::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab belong to the remote computer.
    return false;
}

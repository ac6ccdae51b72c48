#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QVector>
#include <Qt>

#include <optional>

namespace SkvViewer {

// Pointer and wheel input of the view as PointerEvent messages: positions
// scaled from the view to the remote desktop and clamped to it, the RFB
// button mask, and wheel notches.
class PointerInput
{
public:
    static constexpr quint8 kLeft = 1, kMiddle = 2, kRight = 4, kWheelUp = 8, kWheelDown = 16;
    // Angle delta of one wheel notch (1/8 degree units).
    static constexpr int kNotch = 120;

    static quint8 buttonMask(Qt::MouseButtons buttons);
    // The remote pixel under a view position; none while either size is unknown.
    static std::optional<QPoint> remotePoint(const QPoint &viewPosition, const QSize &viewSize, const QSize &remoteSize);

    // A press, release or move: one message, none while the sizes are unknown.
    QVector<QByteArray> pointerEvent(const QPoint &viewPosition, const QSize &viewSize, const QSize &remoteSize,
                                     Qt::MouseButtons buttons) const;
    // A wheel turn: a press and a release of the wheel button per whole notch.
    // High-resolution deltas add up until they make a notch; a change of
    // direction drops what was left over.
    QVector<QByteArray> wheelEvent(const QPoint &viewPosition, const QSize &viewSize, const QSize &remoteSize,
                                   Qt::MouseButtons buttons, const QPoint &angleDelta);

    int wheelRemainder() const { return mWheelRemainder; }
    void resetWheel() { mWheelRemainder = 0; }

private:
    int mWheelRemainder = 0;
};

} // namespace SkvViewer

#include "ui/view/PointerInput.h"

#include "rfb/RfbMessages.h"

#include <QtGlobal>

namespace SkvViewer {

quint8 PointerInput::buttonMask(Qt::MouseButtons buttons)
{
    quint8 mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= kLeft;
    if (buttons & Qt::MiddleButton)
        mask |= kMiddle;
    if (buttons & Qt::RightButton)
        mask |= kRight;
    return mask;
}

std::optional<QPoint> PointerInput::remotePoint(const QPoint &viewPosition, const QSize &viewSize,
                                                const QSize &remoteSize)
{
    if (viewSize.width() <= 0 || viewSize.height() <= 0 || remoteSize.width() <= 0 || remoteSize.height() <= 0)
        return std::nullopt;
    const double x = viewPosition.x() * (double(remoteSize.width()) / viewSize.width());
    const double y = viewPosition.y() * (double(remoteSize.height()) / viewSize.height());
    // A drag leaves the view: the pointer stays on the remote desktop's edge.
    return QPoint(qBound(0, int(x), remoteSize.width() - 1), qBound(0, int(y), remoteSize.height() - 1));
}

QVector<QByteArray> PointerInput::pointerEvent(const QPoint &viewPosition, const QSize &viewSize,
                                               const QSize &remoteSize, Qt::MouseButtons buttons) const
{
    const std::optional<QPoint> p = remotePoint(viewPosition, viewSize, remoteSize);
    if (!p)
        return {};
    return {RfbMessages::pointerEvent(buttonMask(buttons), quint16(p->x()), quint16(p->y()))};
}

QVector<QByteArray> PointerInput::wheelEvent(const QPoint &viewPosition, const QSize &viewSize,
                                             const QSize &remoteSize, Qt::MouseButtons buttons,
                                             const QPoint &angleDelta)
{
    const std::optional<QPoint> p = remotePoint(viewPosition, viewSize, remoteSize);
    if (!p) {
        mWheelRemainder = 0;
        return {};
    }
    // The dominant axis, as a single-axis wheel reports it.
    const int delta = qAbs(angleDelta.x()) > qAbs(angleDelta.y()) ? angleDelta.x() : angleDelta.y();
    if (delta == 0)
        return {};
    if ((delta > 0) != (mWheelRemainder > 0) && mWheelRemainder != 0)
        mWheelRemainder = 0;
    mWheelRemainder += delta;
    const int notches = mWheelRemainder / kNotch;
    mWheelRemainder -= notches * kNotch;
    const quint8 mask = buttonMask(buttons);
    const quint8 wheel = notches > 0 ? kWheelUp : kWheelDown;
    QVector<QByteArray> messages;
    for (int i = 0; i < qAbs(notches); ++i) {
        messages.append(RfbMessages::pointerEvent(quint8(mask | wheel), quint16(p->x()), quint16(p->y())));
        messages.append(RfbMessages::pointerEvent(mask, quint16(p->x()), quint16(p->y())));
    }
    return messages;
}

} // namespace SkvViewer

/*
 * Turns the viewer's display choices into dialect messages and applies the server's replies to the
 * shared display list. Every send goes through the Sender callback only when the session state
 * allows talking to the server, and the display messages also need the extended protocol;
 * otherwise the request is logged and dropped. The two reply handlers parse the buffered bytes,
 * answer unknown, failed, wait or consumed with the length read, update the list under its
 * recursive mutex, and then emit viewPortStateChanged so the window reads it again.
 */
#include "rfb/RfbDisplayDialect.h"

#include "rfb/RfbEncoding.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"

#include <QDebug>
#include <QMutexLocker>

namespace SkvViewer {

RfbDisplayDialect::RfbDisplayDialect(Sender send, StateReader state, QObject *parent)
    : QObject(parent)
    , mSend(std::move(send))
    , mState(std::move(state))
{
}

void RfbDisplayDialect::reset()
{
    QMutexLocker locker(&mList.mutex());
    mList.reset();
    emit viewPortStateChanged();
}

void RfbDisplayDialect::requestDisplays()
{
    if (!isExtended())
        return;
    if (canTalkToServer())
        mSend(RfbMessages::enumDisplaysRequest());
    else
        qDebug() << "Invalid state for send EnumDisplaysRequest command. state :" << int(mState());
}

void RfbDisplayDialect::sendSetViewPortToDisplay(quint32 mode, quint32 display)
{
    if (!isExtended())
        return;
    if (canTalkToServer())
        mSend(RfbMessages::setViewPortToDisplay(mode, display));
    else
        qDebug("Invalid state for sent setViewPortToDisplay command: %s (%d)", qPrintable(RfbStates::name(mState())),
               int(mState()));
}

void RfbDisplayDialect::selectDisplay(int n)
{
    {
        QMutexLocker locker(&mList.mutex());
        const int size = mList.size();
        // n equal to the size is allowed because displays are numbered from 1: with three displays
        // n runs 0..3, 0 being the whole desktop.
        if (n >= 0 && n <= size) {
            qDebug() << "SetViewPortToDisplay: " << n << " from: " << size;
            if (n == 0) {
                // The local view port is set at once, without waiting for SetViewModeReply, which
                // sets it again when it arrives.
                sendSetViewPortToDisplay(RfbViewMode::WholeDesktop, 0);
                mList.setViewPort(RfbViewMode::WholeDesktop, 0);
            } else {
                sendSetViewPortToDisplay(RfbViewMode::OneDisplay, quint32(n));
                mList.setViewPort(RfbViewMode::OneDisplay, quint8(n));
            }
        }
    }
    // Emitted after the lock is released, and also when n was out of range and nothing changed.
    emit viewPortStateChanged();
}

void RfbDisplayDialect::switchToNextDisplay()
{
    // One snapshot, so the current display and the count agree with each other.
    const RfbViewPortState viewPort = mList.viewPortState();
    const quint8 current = viewPort.currentDisplay;
    const quint8 count = viewPort.displayCount;
    if (count < 2)
        return;
    // Cycles through the displays, then back to the whole desktop: with two displays, 0 goes to 1,
    // 1 to 2, and 2 to 0.
    selectDisplay(current < count ? current + 1 : 0);
}

// Unlike the display messages, this one is sent without checking isExtended().
void RfbDisplayDialect::disableHostInput(bool disable)
{
    if (canTalkToServer())
        mSend(RfbMessages::disableHostInput(disable));
    else
        qDebug() << "Invalid state for send DisableHostInputMessage command. state :" << int(mState());
}

RfbMessageOutcome RfbDisplayDialect::handleDisplaysResult(const RfbInputBuffer &input)
{
    if (!isExtended()) {
        // Not a message of the standard dialect: its length is unknown.
        qWarning("Unexpected message for current protocol");
        return RfbMessageOutcome::unknown();
    }
    QVector<RfbDisplayInfo> list;
    const RfbParseResult r = RfbMessages::parseDisplaysResult(input.data(), input.size(), list);
    // r.value carries the display count that was read.
    if (r.isInvalid()) {
        qWarning() << "Invalid display number:" << r.value;
        return RfbMessageOutcome::failed(QStringLiteral("DisplaysResult lists %1 displays, more than %2")
                                             .arg(r.value)
                                             .arg(RfbMessages::kMaxDisplays));
    }
    if (r.needsMore())
        return RfbMessageOutcome::wait();
    // The whole message length, consumed even when the list is then rejected, so the reader moves
    // past it.
    const int total = int(r.length);
    for (const RfbDisplayInfo &d : list) {
        // One zero-sized display rejects the whole list, leaving the previous list and view port
        // as they were.
        if (d.width == 0 || d.height == 0) {
            qWarning() << "DisplaysResult ignored: display" << d.index << "has the size" << d.width << "x" << d.height;
            return RfbMessageOutcome::consumed(total);
        }
    }
    {
        QMutexLocker locker(&mList.mutex());
        mList.setDisplays(QList<RfbDisplayInfo>(list.begin(), list.end()));
        for (const RfbDisplayInfo &d : list) {
            // Oversized displays are only logged; they stay in the list.
            if (d.width > 24999 || d.height > 24999)
                qWarning() << "Invalid display size:" << d.width << "x" << d.height;
            else
                qDebug() << "Display found:" << d.width << "x" << d.height << " pos:" << d.x << ", " << d.y;
        }
        if (!list.isEmpty())
            qDebug() << "Displays found:" << list.size();
        else
            qWarning() << "Invalid display number:" << 0;
        // Falls back to display 1 when the current display is beyond the new list, for example
        // display 3 with two listed; selectDisplay() takes the same recursive mutex again and
        // sends SetViewPortToDisplay. With an empty list, 1 is out of range and nothing changes.
        if (list.size() < mList.currentDisplay())
            selectDisplay(1);
    }
    emit viewPortStateChanged();
    // Both signals are emitted after the lock is released.
    emit displaysEnumerated();
    return RfbMessageOutcome::consumed(total);
}

RfbMessageOutcome RfbDisplayDialect::handleSetViewModeReply(const RfbInputBuffer &input)
{
    if (!isExtended()) {
        qWarning("Unexpected message for current protocol");
        return RfbMessageOutcome::unknown();
    }
    qDebug("RfbDisplayDialect::handleSetViewModeReply");
    RfbViewModeReply reply;
    const RfbParseResult r = RfbMessages::parseSetViewModeReply(input.data(), input.size(), reply);
    // Any result other than ok, an invalid one included, just waits for more bytes.
    if (!r.isOk())
        return RfbMessageOutcome::wait();
    {
        QMutexLocker locker(&mList.mutex());
        switch (reply.viewMode) {
        case RfbViewMode::WholeDesktop:
            mList.setViewPort(RfbViewMode::WholeDesktop, 0);
            break;
        case RfbViewMode::FirstDisplay:
        case RfbViewMode::OneDisplay: {
            // FirstDisplay always means display 1, whatever the reply's display field holds;
            // OneDisplay takes the number from the reply. The mode is stored as the reply gives
            // it.
            const quint32 display = reply.viewMode == RfbViewMode::FirstDisplay ? 1 : reply.display;
            const quint8 count = mList.displayCount();
            // Display 0 or one beyond the count leaves the view port as it was, and the signal
            // below still fires.
            if (display == 0 || display > count) {
                qWarning() << "SetViewModeReply ignored: display" << display << "is not in the list of" << count;
                break;
            }
            mList.setViewPort(reply.viewMode, quint8(display));
            break;
        }
        default:
            qWarning() << "Not implemented ViewMode: " << reply.viewMode;
            break;
        }
    }
    qDebug() << "RfbDisplayDialect::handleSetViewModeReply Finished: " << reply.display << " | " << reply.value;
    emit viewPortStateChanged();
    // The reply's length is consumed even when its view mode was ignored.
    return RfbMessageOutcome::consumed(int(r.length));
}

} // namespace SkvViewer

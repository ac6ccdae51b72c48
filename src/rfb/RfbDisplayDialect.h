#pragma once

#include "rfb/RfbDisplayList.h"
#include "rfb/RfbServerMessageReader.h"
#include "rfb/RfbState.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <functional>

namespace SkvViewer {

class RfbInputBuffer;

// The dialect's multi-display messages: the list of remote displays
// (EnumDisplaysRequest, DisplaysResult), the choice of the one to show
// (SetViewPortToDisplay, SetViewModeReply) and DisableHostInput. Only a
// server that announced the extended protocol gets or sends the display
// messages. Lives on the protocol thread; the window reads the list under
// its mutex.
class RfbDisplayDialect : public QObject
{
    Q_OBJECT
public:
    using Sender = std::function<void(const QByteArray &message)>;
    using StateReader = std::function<RfbState()>;

    RfbDisplayDialect(Sender send, StateReader state, QObject *parent = nullptr);

    // The server's ProtocolVersion announced the extended messages.
    void setExtended(bool extended) { mExtended.exchange(extended); }
    bool isExtended() const { return mExtended.load(); }

    const RfbDisplayList &list() const { return mList; }

    // Whole desktop, no list.
    void reset();
    void requestDisplays();
    // 0 the whole desktop, 1.. one display of the list.
    void selectDisplay(int n);
    void switchToNextDisplay();
    void disableHostInput(bool disable);

    // Handlers of the server messages (see RfbServerMessageReader).
    RfbMessageOutcome handleDisplaysResult(const RfbInputBuffer &input);
    RfbMessageOutcome handleSetViewModeReply(const RfbInputBuffer &input);

signals:
    void viewPortStateChanged();
    void displaysEnumerated();

private:
    bool canTalkToServer() const { return RfbStates::canTalkToServer(mState()); }
    void sendSetViewPortToDisplay(quint32 mode, quint32 display);

    Sender mSend;
    StateReader mState;
    RfbDisplayList mList;
    // Read by the window's thread.
    std::atomic<bool> mExtended{false};
};

} // namespace SkvViewer

#pragma once

#include "rfb/RfbState.h"

#include <QByteArray>
#include <QString>

namespace SkvViewer {

class RfbInputBuffer;
struct RfbServerInit;
struct RfbVersionAnswer;

// The client's half of the RFB handshake: ProtocolVersion, security (always
// the type None), ClientInit and ServerInit. Each step reads its message
// with RfbMessages' parsers, waits while it is incomplete, answers and
// consumes it. What the engine does with the results (the state, the
// framebuffer, failures) goes through the Host.
class RfbHandshake
{
public:
    class Host
    {
    public:
        virtual void sendToServer(const QByteArray &message) = 0;
        // An orderly failure: the stream cannot go on.
        virtual void failStream(const QString &text) = 0;
        virtual void enterState(RfbState state) = 0;
        // A new handshake begins on the same channel (after a loss).
        virtual void handshakeRestarted() = 0;
        virtual void versionChosen(const RfbVersionAnswer &answer) = 0;
        // Sets the framebuffer up for the desktop; false after a failure.
        virtual bool acceptServerInit(const RfbServerInit &init) = 0;

    protected:
        ~Host() = default;
    };

    explicit RfbHandshake(Host &host);

    // The step the state waits for (Start to ClientInit). True when it
    // answered and moved the state on; false while it waits (or failed).
    bool handle(RfbState state, RfbInputBuffer &input);

    int serverMajor() const { return mServerMajor; }

private:
    bool handleProtocolVersion(RfbState state, RfbInputBuffer &input);
    bool handleSecurityTypes(RfbInputBuffer &input);
    bool handleSecurityType33(RfbInputBuffer &input);
    bool handleSecurityResult(RfbInputBuffer &input);
    bool handleServerInit(RfbInputBuffer &input);
    void sendClientInit();
    // The reason after a refusal at `offset`; false while it is incomplete
    // (otherwise the stream has failed with `text`, with the reason when it has one).
    bool failWithReason(const RfbInputBuffer &input, int offset, const QString &text);

    Host &mHost;
    int mServerMajor = 0;
    int mAnswerMinor = 8;
};

} // namespace SkvViewer

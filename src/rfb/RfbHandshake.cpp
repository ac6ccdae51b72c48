/*
 * Drives the client side of the RFB handshake one message at a time. handle() dispatches on the
 * state the Host keeps. Each step parses the buffered bytes and returns false while they are
 * incomplete; otherwise it answers through the Host, consumes exactly its message and enters the
 * next state. The minor version chosen at ProtocolVersion picks the security path: 3.3 reads a
 * single type chosen by the server, later versions read a list and choose None, and 3.7 also skips
 * SecurityResult. Failures go to Host::failStream() and leave the input unconsumed.
 */
#include "rfb/RfbHandshake.h"

#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"

#include <QDebug>

namespace SkvViewer {

namespace {

// The handshake's trace: what a step needs against what is buffered.
void logExpected(qint64 needed, int received, const char *what = "")
{
    qDebug() << "size expected:" << needed << ", received:" << received << what;
}

QByteArray front(const RfbInputBuffer &input, qint64 length)
{
    // Callers pass only lengths already known to be buffered.
    return QByteArray(reinterpret_cast<const char *>(input.data()), int(length));
}

} // namespace

RfbHandshake::RfbHandshake(Host &host)
    : mHost(host)
{
}

bool RfbHandshake::handle(RfbState state, RfbInputBuffer &input)
{
    switch (state) {
    case RfbState::Start:
    case RfbState::Connecting:
        // Connecting also expects a version string, and handleProtocolVersion() then reports a
        // restarted handshake.
        return handleProtocolVersion(state, input);
    case RfbState::Handshake:
        // mAnswerMinor holds the minor number of the version sent in the answer; 3 or less selects
        // the single-type form.
        return mAnswerMinor <= 3 ? handleSecurityType33(input) : handleSecurityTypes(input);
    case RfbState::Authenticate:
        return handleSecurityResult(input);
    case RfbState::ClientInit:
        return handleServerInit(input);
    case RfbState::StreamingRequest:
    case RfbState::Streaming:
        // The streaming states are not handled here; false means nothing was done.
        break;
    }
    return false;
}

bool RfbHandshake::handleProtocolVersion(RfbState state, RfbInputBuffer &input)
{
    logExpected(RfbMessages::kProtocolVersionLength, input.size(), "(ProtocolVersion)");
    // Waits until the whole fixed-length version string is buffered.
    if (input.size() < RfbMessages::kProtocolVersionLength)
        return false;
    RfbVersion server;
    if (!RfbMessages::parseProtocolVersion(input.data(), RfbMessages::kProtocolVersionLength, server).isOk()) {
        // The bytes stay; the handshake time-out ends the wait.
        qWarning("Parse error.");
        return false;
    }
    qDebug() << "all data received: " << front(input, RfbMessages::kProtocolVersionLength);
    if (state == RfbState::Connecting)
        mHost.handshakeRestarted();

    mServerMajor = server.major;
    const RfbVersionAnswer answer = RfbMessages::chooseVersion(server);
    mHost.versionChosen(answer);
    mAnswerMinor = answer.version.minor;
    qDebug() << "Major protocol: " << mServerMajor;

    mHost.sendToServer(RfbMessages::clientProtocolVersion(answer.version));
    // Only the version string is consumed, after the answer is queued; any later bytes stay for
    // the next step.
    input.consume(RfbMessages::kProtocolVersionLength);
    mHost.enterState(RfbState::Handshake);
    qDebug("data cleared");
    return true;
}

void RfbHandshake::sendClientInit()
{
    mHost.sendToServer(RfbMessages::clientInit(true));
    mHost.enterState(RfbState::ClientInit);
}

bool RfbHandshake::failWithReason(const RfbInputBuffer &input, int offset, const QString &text)
{
    QByteArray reason;
    // Parses the bytes after the refusal code; nothing is consumed here.
    const RfbParseResult r = RfbMessages::parseFailureReason(input.data() + offset, input.size() - offset, reason);
    logExpected(offset + r.length, input.size(), "(failure reason)");
    if (r.needsMore())
        return false;
    // A reason that cannot be parsed still fails the stream, without the reason text.
    if (r.isInvalid())
        mHost.failStream(text);
    else
        mHost.failStream(QStringLiteral("%1: %2").arg(text, QString::fromUtf8(reason)));
    return true;
}

bool RfbHandshake::handleSecurityType33(RfbInputBuffer &input)
{
    // RFB 3.3: the server decides and sends the type as a U32.
    quint32 type = 0;
    const RfbParseResult r = RfbMessages::parseSecurityType(input.data(), input.size(), type);
    logExpected(r.length, input.size(), "(security type)");
    // Returns false until the type has parsed.
    if (!r.isOk())
        return false;
    if (type == 0) {
        // Type 0 is a refusal, and the server's reason follows the type.
        failWithReason(input, int(r.length), QStringLiteral("Server refused the connection"));
        return false;
    }
    if (type != 1) {
        mHost.failStream(QStringLiteral("Unsupported security type: %1").arg(type));
        return false;
    }
    input.consume(int(r.length));
    // No SecurityResult follows the type None in 3.3.
    sendClientInit();
    return true;
}

bool RfbHandshake::handleSecurityTypes(RfbInputBuffer &input)
{
    RfbSecurityTypes offered;
    const RfbParseResult r = RfbMessages::parseSecurityTypes(input.data(), input.size(), offered);
    // While the list is incomplete, at least one byte is logged as needed.
    logExpected(r.isOk() ? r.length : qMax<qint64>(r.length, 1), input.size());
    if (r.needsMore())
        return false;
    if (r.isInvalid()) {
        // Shows the server's reason when the parser found one, otherwise the parser's own error.
        mHost.failStream(offered.failureReason.isEmpty()
                             ? QStringLiteral("Security handshake failed: %1").arg(QLatin1String(r.error))
                             : QStringLiteral("Server refused the connection: %1")
                                   .arg(QString::fromUtf8(offered.failureReason)));
        return false;
    }
    qDebug() << "all data received:" << front(input, r.length).toHex();
    // A list without None only draws a warning; None is requested anyway.
    if (!offered.types.contains(char(1)))
        qWarning() << "Server does not offer the security type None; offered:" << offered.types.toHex();
    // The viewer always asks for no authentication.
    mHost.sendToServer(RfbMessages::securityChoice(1));
    input.consume(int(r.length));
    if (mAnswerMinor == 7) {
        // RFB 3.7 sends no SecurityResult for the type None.
        sendClientInit();
    } else {
        // Other versions expect a SecurityResult before ClientInit.
        mHost.enterState(RfbState::Authenticate);
    }
    qDebug("data cleared");
    return true;
}

bool RfbHandshake::handleSecurityResult(RfbInputBuffer &input)
{
    quint32 result = 0;
    const RfbParseResult r = RfbMessages::parseSecurityResult(input.data(), input.size(), result);
    logExpected(r.length, input.size(), "(SecurityResult)");
    if (!r.isOk())
        return false;
    // Any nonzero result counts as a failure.
    if (result != 0) {
        // RFB 3.8 follows a failure with its reason.
        failWithReason(input, int(r.length), QStringLiteral("Security handshake failed"));
        return false;
    }
    input.consume(int(r.length));
    sendClientInit();
    qDebug("data cleared");
    return true;
}

bool RfbHandshake::handleServerInit(RfbInputBuffer &input)
{
    RfbServerInit init;
    const RfbParseResult r = RfbMessages::parseServerInit(input.data(), input.size(), init);
    logExpected(RfbMessages::kServerInitFixedLength, input.size(), "(ServerInit)");
    // The fixed part is checked before the name is waited for.
    if (input.size() < RfbMessages::kServerInitFixedLength)
        return false;
    if (!init.trueColour) {
        mHost.failStream(QStringLiteral("Unsupported pixel format (not true color)"));
        return false;
    }
    if (r.isInvalid()) {
        mHost.failStream(QStringLiteral("Desktop name too long: %1 bytes").arg(init.nameLength));
        return false;
    }
    // The whole message: the fixed part plus the name bytes the server announced.
    const qint64 total = RfbMessages::kServerInitFixedLength + qint64(init.nameLength);
    qDebug() << "expected size including name len:" << total;
    logExpected(total, input.size(), "(ServerInit with name)");
    if (r.needsMore())
        return false;
    qDebug("all data received: %s", front(input, total).toHex().constData());

    // When the Host refuses, the state and the buffered bytes are left as they are.
    if (!mHost.acceptServerInit(init))
        return false;
    // Anything still buffered after the ServerInit is kept for the streaming state.
    mHost.enterState(RfbState::StreamingRequest);
    input.consume(int(total));
    if (!input.isEmpty())
        qDebug("Message data cleared, buffer has more data.");
    else
        qDebug("data cleared");
    return true;
}

} // namespace SkvViewer

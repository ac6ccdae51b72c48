/*
 * Accepts TCP connections on localhost and treats the newest one as the client, parsing its XML
 * stream piece by piece with a QXmlStreamReader. Each stream the client opens gets a header and
 * features: SASL PLAIN before sign-in, bind after it. When a second-level element closes,
 * handleElement answers it. It accepts any auth and restarts the reader, and it answers each iq
 * get or set with either an empty result or a fixed bound JID. stream() writes repeated chunks
 * paced by bytesWritten.
 */
#include "ScriptedXmppServer.h"

#include <QTcpSocket>

namespace {

const QByteArray kHeader = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                           "xmlns:stream='http://etherx.jabber.org/streams' id='scripted' from='scripted.test' "
                           "version='1.0'>";

} // namespace

ScriptedXmppServer::ScriptedXmppServer(QObject *parent)
    : QObject(parent)
{
    connect(&mServer, &QTcpServer::newConnection, this, &ScriptedXmppServer::onNewConnection);
}

// Sockets are children of mServer, so without this disconnect one torn down with it could reach
// onDisconnected and emit clientGone on a partly destroyed object.
ScriptedXmppServer::~ScriptedXmppServer()
{
    // The connections go with the listening server, and say so on their way.
    for (QTcpSocket *socket : mServer.findChildren<QTcpSocket *>())
        socket->disconnect(this);
}

bool ScriptedXmppServer::listen()
{
    // Port 0 lets the system choose a free port, which port() reads back.
    return mServer.listen(QHostAddress::LocalHost, 0);
}

bool ScriptedXmppServer::hasClient() const
{
    return mClient && mClient->state() == QAbstractSocket::ConnectedState;
}

void ScriptedXmppServer::send(const QByteArray &bytes)
{
    if (mClient)
        mClient->write(bytes);
}

void ScriptedXmppServer::stream(const QByteArray &chunk, qint64 total)
{
    mChunk = chunk;
    // total counts bytes, not chunks: a 1000-byte chunk with a total of 2500 is written as 1000,
    // 1000, then a 500-byte slice.
    mToStream = total;
    mStreamed = 0;
    streamMore();
}

void ScriptedXmppServer::streamMore()
{
    if (!mClient || mStreamed >= mToStream)
        return;
    // Writing pauses once four chunks' worth is queued; each bytesWritten calls streamMore again
    // to refill. With a 64 KiB chunk, at most about 256 KiB waits in the socket.
    while (mStreamed < mToStream && mClient->bytesToWrite() < 4 * mChunk.size()) {
        const qint64 size = std::min<qint64>(mChunk.size(), mToStream - mStreamed);
        mClient->write(mChunk.constData(), size);
        mStreamed += size;
    }
    // The early return above keeps streamed() to one emission per stream() call.
    if (mStreamed >= mToStream)
        emit streamed();
}

void ScriptedXmppServer::dropClient()
{
    if (mClient)
        mClient->disconnectFromHost();
}

void ScriptedXmppServer::onNewConnection()
{
    while (QTcpSocket *socket = mServer.nextPendingConnection()) {
        ++mConnections;
        // A new connection replaces the client: the old one is aborted, the parser restarts, and
        // zeroing mToStream ends any stream that was in progress.
        if (mClient)
            mClient->abort();
        mClient = socket;
        mReader.clear();
        mDepth = 0;
        mAuthenticated = false;
        mToStream = 0;
        connect(socket, &QTcpSocket::readyRead, this, &ScriptedXmppServer::onReadyRead);
        connect(socket, &QTcpSocket::bytesWritten, this, &ScriptedXmppServer::streamMore);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
    }
}

void ScriptedXmppServer::onDisconnected(QTcpSocket *socket)
{
    // deleteLater because this runs inside the socket's own disconnected signal.
    socket->deleteLater();
    if (socket == mClient)
        emit clientGone();
}

void ScriptedXmppServer::onReadyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    // Data from a connection that has since been replaced is ignored.
    if (socket != mClient)
        return;
    mReader.addData(socket->readAll());
    // What the client sent so far; the rest comes with a later read.
    while (!mReader.atEnd()) {
        const QXmlStreamReader::TokenType token = mReader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The stream is the first level, the client's elements the second.
            ++mDepth;
            if (mDepth == 1) {
                mClient->write(kHeader);
                if (mAuthenticated)
                    mClient->write("<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                                   "</stream:features>");
                else
                    mClient->write("<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
                                   "<mechanism>PLAIN</mechanism></mechanisms></stream:features>");
            } else if (mDepth == 2) {
                mElement = mReader.name().toString();
                mElementId = mReader.attributes().value(QLatin1String("id")).toString();
                mElementType = mReader.attributes().value(QLatin1String("type")).toString();
                mBind = false;
            } else if (mDepth == 3 && mReader.name() == QLatin1String("bind")) {
                mBind = true;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The post-decrement compares the depth before leaving, so 2 means a client element
            // has just closed; after a restart the cleared reader holds nothing more to parse.
            if (mDepth-- == 2 && handleElement())
                return;
        }
    }
}

bool ScriptedXmppServer::handleElement()
{
    if (mElement == QLatin1String("auth")) {
        mAuthenticated = true;
        mClient->write("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
        // The client opens a new stream now, and sends nothing before it.
        mReader.clear();
        mDepth = 0;
        return true;
    }
    if (mElement != QLatin1String("iq") || mElementType == QLatin1String("result")
        || mElementType == QLatin1String("error"))
        return false;
    // The id is HTML-escaped before it goes into the reply's attribute.
    const QByteArray id = mElementId.toHtmlEscaped().toUtf8();
    if (mBind) {
        // Every bind request gets the same full JID, whatever resource the client asked for.
        mClient->write("<iq type='result' id='" + id
                       + "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>viewer@scripted.test/guard</jid>"
                         "</bind></iq>");
        ++mSignIns;
        emit signedIn();
        return false;
    }
    // Other gets and sets get an empty result; results and errors from the client get no answer.
    mClient->write("<iq type='result' id='" + id + "'/>");
    return false;
}

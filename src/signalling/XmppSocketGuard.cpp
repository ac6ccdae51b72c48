#include "signalling/XmppSocketGuard.h"

#include <QDomDocument>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSslSocket>

#include <QXmppClient.h>
#include <QXmppOutgoingClient.h>

namespace {

// The library's own reading of its socket, which the guard calls instead.
constexpr char kLibraryReadSlot[] = "_q_socketReadyRead";
constexpr char kStreamEnd[] = "</stream:stream>";

using Kind = XmppStreamFramer::Kind;

} // namespace

bool XmppSocketGuard::install(QXmppClient *client)
{
    auto *stream = client->findChild<QXmppOutgoingClient *>(QString(), Qt::FindDirectChildrenOnly);
    QSslSocket *socket = stream ? stream->socket() : nullptr;
    if (!socket || stream->metaObject()->indexOfSlot(QByteArray(kLibraryReadSlot).append("()")) < 0)
        return false;
    if (!QObject::disconnect(socket, SIGNAL(readyRead()), stream, nullptr))
        return false;

    // A loggable child: its warnings reach the client's log.
    auto *guard = new XmppSocketGuard(client);
    guard->mSocket = socket;
    guard->mStream = stream;
    guard->setReader([guard](const QByteArray &read) { guard->handToLibrary(read); });
    connect(socket, &QIODevice::readyRead, guard, &XmppSocketGuard::onReadyRead);
    connect(stream, &QXmppLoggable::logMessage, guard, &XmppSocketGuard::onStreamLog);
    return true;
}

XmppSocketGuard::XmppSocketGuard(QObject *parent)
    : QXmppLoggable(parent)
{
}

void XmppSocketGuard::onStreamLog(QXmppLogger::MessageType type, const QString &text)
{
    // The library opens a stream (on connecting, after STARTTLS and after
    // SASL) by sending its header, and from then on reads the server's new
    // header first.
    if (type == QXmppLogger::SentMessage && text.contains(QLatin1String("<stream:stream")))
        reset();
}

void XmppSocketGuard::onReadyRead()
{
    if (!mSocket || !mStream)
        return;
    QByteArray data = mSocket->readAll();
    while (!data.isEmpty() && !mBroken) {
        feed(data);
        data = std::exchange(mLater, QByteArray());
    }
    mLater.clear();
    if (!mBroken || mSocket->state() != QAbstractSocket::ConnectedState)
        return;
    // As the library gives up a stream that stopped answering: the stream's
    // end, then the error that starts the reconnection schedule.
    mStream->disconnectFromHost();
    emit mStream->error(QXmppClient::XmppStreamError);
}

void XmppSocketGuard::handToLibrary(const QByteArray &read)
{
    if (!mSocket || !mStream || mSocket->state() != QAbstractSocket::ConnectedState)
        return;
    // The library reads all its socket has: what came meanwhile waits for
    // the guard.
    mLater += mSocket->readAll();
    // Given back to the socket, whose reader reads them as if just received.
    for (int i = read.size(); i-- > 0;)
        mSocket->ungetChar(read.at(i));
    QMetaObject::invokeMethod(mStream, kLibraryReadSlot, Qt::DirectConnection);
}

void XmppSocketGuard::reset()
{
    QVector<XmppStreamFramer::Piece> pieces;
    mFramer.reset(pieces);
    for (const XmppStreamFramer::Piece &piece : qAsConst(pieces))
        dropped(piece, piece.reason);
    mHeader.clear();
    mBroken = false;
    ++mStreams;
}

QList<QByteArray> XmppSocketGuard::feed(const QByteArray &data)
{
    QList<QByteArray> reads;
    QByteArray read;
    QVector<XmppStreamFramer::Piece> pieces;
    int from = 0;
    while (!mBroken && from < data.size()) {
        pieces.clear();
        from = mFramer.feed(data, from, pieces);
        for (const XmppStreamFramer::Piece &piece : qAsConst(pieces)) {
            QString error;
            switch (piece.kind) {
            case Kind::Blank:
                read += piece.bytes;
                break;
            case Kind::Header:
                // The library takes a header only at the start of a read.
                handOver(read, reads);
                if (takeHeader(piece.bytes))
                    read = piece.bytes;
                else
                    breakOff(QStringLiteral("a stream header the library cannot read"));
                break;
            case Kind::Stanza:
                if (readable(piece.bytes, &error))
                    read += piece.bytes;
                else
                    dropped(piece, QStringLiteral("the XML parser cannot read it (%1)").arg(error));
                break;
            case Kind::End:
                read += kStreamEnd;
                break;
            case Kind::Dropped:
                dropped(piece, piece.reason);
                break;
            case Kind::Broken:
                breakOff(piece.reason);
                break;
            }
        }
        // Read before the rest is scanned: a stanza may start a new stream.
        handOver(read, reads);
    }
    return reads;
}

void XmppSocketGuard::handOver(QByteArray &read, QList<QByteArray> &reads)
{
    if (read.isEmpty())
        return;
    reads.append(read);
    const QByteArray handed = std::exchange(read, QByteArray());
    if (mReader)
        mReader(handed);
}

bool XmppSocketGuard::takeHeader(const QByteArray &header)
{
    // How the library finds the header it keeps and wraps every later read in.
    static const QRegularExpression libraryHeader(QStringLiteral("^(<\\?xml.*\\?>)?\\s*<stream:stream[^>]*>"));
    const QString text = QString::fromUtf8(header);
    const QRegularExpressionMatch match = libraryHeader.match(text);
    if (!match.hasMatch() || match.capturedLength() != text.size())
        return false;
    if (!QDomDocument().setContent(text + QLatin1String(kStreamEnd), true))
        return false;
    mHeader = text;
    return true;
}

bool XmppSocketGuard::readable(const QByteArray &stanza, QString *error) const
{
    // As the library reads it: in the stream's header, with namespaces, by
    // Qt's DOM parser. Bounded in depth, attributes, prefixes and size, this
    // takes time in proportion to the stanza.
    QString text;
    text.reserve(mHeader.size() + stanza.size() + int(sizeof(kStreamEnd)));
    text += mHeader;
    text += QString::fromUtf8(stanza);
    text += QLatin1String(kStreamEnd);
    return QDomDocument().setContent(text, true, error);
}

void XmppSocketGuard::dropped(const XmppStreamFramer::Piece &piece, const QString &reason)
{
    const qint64 size = piece.kind == Kind::Dropped ? piece.size : piece.bytes.size();
    // The session's log masks the addresses' tokens.
    const QString sender = piece.from.isEmpty() ? QString() : QStringLiteral(" from ") + QString::fromUtf8(piece.from);
    warning(QStringLiteral("Dropped a <%1>%2 (%3 bytes): %4")
                .arg(QString::fromUtf8(piece.name), sender, QString::number(size), reason));
}

void XmppSocketGuard::breakOff(const QString &reason)
{
    mBroken = true;
    warning(QStringLiteral("Closed the stream from the server: %1").arg(reason));
}

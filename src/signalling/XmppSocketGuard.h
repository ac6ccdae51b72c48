#pragma once

#include "signalling/XmppStreamFramer.h"

#include <QByteArray>
#include <QList>
#include <QPointer>

#include <QXmppLogger.h>

#include <functional>

class QSslSocket;
class QXmppClient;
class QXmppOutgoingClient;

// Reads the client's socket before the library does and hands it only what
// its parser can read: the stream's header, whole stanzas within
// XmppStanzaLimits that Qt's DOM parser reads as the library does, and the
// blanks between them. A stanza past a limit is dropped as it arrives, one
// the parser cannot read once it is whole, each with a warning that names it,
// its sender and its size. A stream that no parser may read on (not UTF-8, a
// stream header inside a stanza, a document type, ...) is closed at once, as
// the library closes one that stopped answering, and the session's
// reconnection schedule takes over.
//
// Without it, the library parses what it has buffered again at every read
// until that parses: a stanza nested deep, carrying many attributes or
// prefixes, or never ending, stalls the session for minutes or exhausts its
// memory, and one the parser rejects stays in the buffer, so that no later
// stanza is read until the keep-alive gives up.
class XmppSocketGuard : public QXmppLoggable
{
    Q_OBJECT

public:
    // Puts a guard between `client`'s socket and its stream; false, with the
    // library reading its socket as before, where the stream is not built as
    // this library version builds it.
    static bool install(QXmppClient *client);

    explicit XmppSocketGuard(QObject *parent = nullptr);

    // Where what the guard hands over goes, one of the library's reads per
    // call; installed, the library's own reading.
    void setReader(std::function<void(const QByteArray &)> reader) { mReader = std::move(reader); }

    // Reads `data` and hands over what the library may read of everything fed
    // so far, each piece to the reader as soon as it is whole, so that a new
    // stream the library starts on it (reset()) applies to what follows.
    // Returns the reads handed over.
    QList<QByteArray> feed(const QByteArray &data);

    // A new stream starts (the library has sent its header): the server's
    // header comes first again.
    void reset();

    // The stream cannot be read on: closed, or to be closed.
    bool isBroken() const { return mBroken; }
    // Bytes held of a header or stanza in progress.
    qint64 held() const { return mFramer.held(); }

private:
    void onReadyRead();
    void onStreamLog(QXmppLogger::MessageType type, const QString &text);
    void handToLibrary(const QByteArray &read);
    void handOver(QByteArray &read, QList<QByteArray> &reads);
    bool takeHeader(const QByteArray &header);
    bool readable(const QByteArray &stanza, QString *error) const;
    void dropped(const XmppStreamFramer::Piece &piece, const QString &reason);
    void breakOff(const QString &reason);

    QPointer<QSslSocket> mSocket;
    QPointer<QXmppOutgoingClient> mStream;
    std::function<void(const QByteArray &)> mReader;
    XmppStreamFramer mFramer;
    QString mHeader;   // the server's, as the library keeps it to read each stanza in
    QByteArray mLater; // arrived while the library was reading
    int mStreams = 0;  // streams started, to notice one starting during a read
    bool mBroken = false;
};

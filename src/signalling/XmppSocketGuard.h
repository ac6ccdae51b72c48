#pragma once

#include <QByteArray>
#include <QPointer>

#include <QXmppLogger.h>

class QSslSocket;
class QXmppClient;
class QXmppStream;

// Reads the client's socket before the library does and hands it whole
// stanzas only, dropping one nested deeper than XmppStanzaGuard::kMaxDepth
// before anything parses it.
//
// The library parses what it has buffered again at every read until a
// stanza is complete, with Qt's DOM parser, which recurses once per level
// and takes time that grows with the square of the depth: a message 10,000
// levels deep stalls the session for seconds, the deepest a server relays
// (512 KiB) for hours, and then the library's own copy of the element
// recurses deeper than a thread's stack. Counting levels in the bytes costs
// nothing of that, and a stanza held until it is whole is parsed once.
class XmppSocketGuard : public QXmppLoggable
{
    Q_OBJECT

public:
    // Puts a guard between `client`'s socket and its stream; false, with the
    // library reading its socket as before, where the stream is not built as
    // this library version builds it.
    static bool install(QXmppClient *client);

    explicit XmppSocketGuard(QObject *parent = nullptr);

    // What the library may parse now of everything fed so far: the stream's
    // own tags and what lies between stanzas at once, a stanza when it is
    // whole, a stanza nested too deep never (it is logged when it ends).
    QByteArray feed(const QByteArray &data);

    // Forgets a stanza in progress: a new connection starts a new stream.
    void reset();

private:
    enum class State { Text, Open, Name, Tag, Quoted, Bang, Comment, Instruction, CData, Declaration };

    void onReadyRead();
    void scan(char c);
    void endTag();
    void endMarkup();
    void dropStanza();
    void stanzaDropped();

    QPointer<QSslSocket> mSocket;
    QPointer<QXmppStream> mStream;

    QByteArray mHeld;   // scanned and not handed over: the stanza in progress
    int mSafe = 0;      // how much of mHeld may be handed over
    int mDepth = 0;     // open elements, the stream's own being 1
    State mState = State::Text;
    char mQuote = 0;
    bool mEndTag = false;
    bool mSelfClosing = false;
    int mMatched = 0;   // characters of a markup's end matched so far
    QByteArray mName;   // of the tag being scanned, its first characters
    QByteArray mBang;   // what follows "<!" until it names its markup
    QByteArray mStanzaTag; // the start tag of the stanza being dropped, its first bytes
    bool mDropping = false;
    qint64 mDropped = 0; // bytes of the stanza being dropped
};

#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Cuts what an XMPP server sends into the pieces the library may read: the
// stream's header, whole stanzas, the blanks between them and the stream's
// end. It counts what the library's parser would have to take of a stanza
// (levels, attributes, namespace prefixes, bytes) and drops one past
// XmppStanzaLimits as it arrives, holding none of it; and it gives up a
// stream that no XML parser may read on (bytes that are not UTF-8, a
// character XML does not allow, a stream header inside a stanza, a document
// type, a mismatched end tag, text between stanzas).
//
// It looks at every byte once and holds only the header or stanza in
// progress. It knows nothing of what a stanza means: whatever it hands over
// still has to be read by the parser.
class XmppStreamFramer
{
public:
    enum class Kind {
        Blank,   // white space between stanzas (the library takes it for a keep-alive)
        Header,  // the stream's header, the XML declaration before it included
        Stanza,  // a whole stanza within the limits
        End,     // the stream's end tag
        Dropped, // a stanza past a limit; none of it is held
        Broken,  // nothing more of this stream can be read
    };

    struct Piece
    {
        Kind kind = Kind::Blank;
        QByteArray bytes; // Blank, Header, Stanza: as received
        QByteArray name;  // Stanza, Dropped: the stanza's element name, its first bytes
        QByteArray from;  // Stanza, Dropped: its sender as written, its first bytes
        qint64 size = 0;  // Dropped: the stanza's bytes
        QString reason;   // Dropped, Broken
    };

    // Reads `data` from `from` on, up to the end of the next piece other
    // than blanks, and returns where it stopped (the end of `data` once
    // broken). The pieces found are appended to `pieces`.
    int feed(const QByteArray &data, int from, QVector<Piece> &pieces);

    // A new stream starts, with its header. A stanza being dropped is
    // appended to `pieces`, with the bytes it had.
    void reset(QVector<Piece> &pieces);

    // Bytes held of the header or stanza in progress.
    qint64 held() const { return mHeld.size(); }

private:
    enum class Phase { Prolog, Stream, Ended, Broken };
    enum class Limit { Depth, Attributes, Prefixes, Size };
    enum class State {
        Text,
        Open,
        Name,
        Tag,
        AttributeName,
        AfterAttributeName,
        Equals,
        Quoted,
        Bang,
        Comment,
        CData,
        Instruction
    };

    bool checkByte(uchar c);
    void scan(char c);
    void scanTag(char c);
    void beginUnit();
    void endOfName();
    void endOfTag();
    void beginValue(char quote);
    void declarePrefix();
    void closeScope(int level);
    void endStanza();
    void exceed(Limit limit);
    void emitPiece(Piece piece);
    void flushBlanks(int end);
    void breakOff(const QString &reason);
    qint64 unitSize() const;
    QByteArray unitBytes() const;
    QString stanzaName() const;

    Phase mPhase = Phase::Prolog;
    State mState = State::Text;
    int mLevel = 0; // open elements of the stanza in progress

    // The header or stanza in progress.
    bool mInUnit = false;
    bool mDropping = false;
    QString mDropReason;
    QByteArray mHeld;     // its bytes of earlier reads, unless it is dropped
    qint64 mEarlier = 0;  // its bytes in earlier reads
    int mUnitStart = 0;   // where it starts in this read
    bool mDeclaration = false; // the header's XML declaration is read
    QByteArray mStanzaName;
    QByteArray mStanzaFrom;

    // The tag being read.
    bool mEndTag = false;
    bool mEmpty = false;
    bool mHeaderTag = false;
    bool mStreamEnd = false;
    quint64 mNameHash = 0;
    QByteArray mName; // its first bytes
    int mNameLength = 0;
    int mAttributes = 0;
    quint64 mAttributeHash = 0; // of the part after "xmlns:"
    int mAttributeLength = 0;
    int mXmlnsMatched = 0;      // characters of "xmlns:" the name starts with
    bool mFromMatched = false;  // the name so far is a prefix of "from"
    bool mCapturingFrom = false;
    char mQuote = 0;
    int mMatched = 0; // characters of a markup's end matched so far
    QByteArray mBang; // what follows "<!" until it names its markup, or "<?" its target

    // Names of the open elements, up to the depth allowed, and the namespace
    // prefixes declared around the element being read (level 0: the header's).
    QVector<quint64> mOpen;
    struct Prefix
    {
        quint64 hash;
        int level;
    };
    QVector<Prefix> mPrefixes;

    // UTF-8 sequence in progress.
    int mUtf8Needed = 0;
    uchar mUtf8Low = 0x80;
    uchar mUtf8High = 0xbf;
    quint32 mCodePoint = 0;

    // The read being scanned.
    QVector<Piece> *mPieces = nullptr;
    const char *mData = nullptr;
    int mPos = 0;
    int mBlankStart = -1;
    bool mDone = false;
};

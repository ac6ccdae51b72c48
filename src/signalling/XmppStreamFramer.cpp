/*
 * Frames an XMPP stream byte by byte. feed() passes each byte through checkByte(), which checks
 * UTF-8 and XML's characters, then through scan() and scanTag(), a state machine over tags,
 * attribute values, comments, CDATA and instructions. A header or stanza starts at its first '<'
 * between stanzas. endOfName(), beginValue() and endOfTag() count its levels, attributes and
 * namespace prefixes against XmppStanzaLimits, and exceed() marks it dropped while the scan runs
 * on to its end. emitPiece() hands over each finished piece and stops feed() there, and breakOff()
 * ends the stream for good.
 */
#include "signalling/XmppStreamFramer.h"

#include "signalling/XmppStanzaLimits.h"

namespace {

constexpr int kMaxName = 64;    // bytes of a name kept for the log
constexpr int kMaxFrom = 3071;  // the longest address XMPP allows
// Start and multiplier of the 64-bit hash kept for names: end tags are matched to start tags, and
// prefixes to each other, by hash, so no name is held whole.
constexpr quint64 kHashStart = 14695981039346656037ull;
constexpr quint64 kHashFactor = 1099511628211ull;
constexpr char kStreamName[] = "stream:stream";
constexpr char kXmlns[] = "xmlns:";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

quint64 hashed(quint64 hash, char c)
{
    return (hash ^ uchar(c)) * kHashFactor;
}

} // namespace

int XmppStreamFramer::feed(const QByteArray &data, int from, QVector<Piece> &pieces)
{
    // Once broken or ended, every later read is consumed whole and yields nothing.
    if (mPhase == Phase::Broken || mPhase == Phase::Ended)
        return data.size();
    mPieces = &pieces;
    mData = data.constData();
    mBlankStart = -1;
    mDone = false;
    // A unit carried over from an earlier read continues at `from`; its earlier bytes are counted
    // in mEarlier and, unless it is dropped, held in mHeld.
    if (mInUnit)
        mUnitStart = from;

    int pos = from;
    while (pos < data.size()) {
        // Bytes 0x20 to 0x7f need no UTF-8 check and, apart from '<', change nothing in a stanza's
        // text, so they are skipped in bulk; the unsigned subtraction wraps bytes below 0x20 to
        // large values, so one comparison bounds both ends.
        if (mState == State::Text && mLevel > 0 && mUtf8Needed == 0) {
            // A stanza's text, the bulk of most: up to its next markup or a
            // byte that is not printable ASCII.
            while (pos < data.size() && uchar(mData[pos]) - 0x20u < 0x60u && mData[pos] != '<')
                ++pos;
            if (pos == data.size())
                break;
        }
        mPos = pos;
        const uchar c = uchar(mData[pos++]);
        if (!checkByte(c))
            return data.size();
        scan(char(c));
        if (mPhase == Phase::Broken)
            return data.size();
        if (mPhase == Phase::Ended) {
            pos = data.size();
            break;
        }
        // A piece was emitted: stop just past its last byte, so each call hands over at most one
        // piece, after any blanks.
        if (mDone)
            break;
    }
    // mBlankStart lives only for this call, so blanks up to here are handed over now: a run split
    // across two reads comes as two pieces.
    flushBlanks(pos);
    if (mInUnit) {
        // What a header or stanza got of this read is kept only while it is
        // within its bound: a larger stanza is dropped before any more of it
        // is held.
        const qint64 size = mEarlier + pos - mUnitStart;
        if (mPhase == Phase::Prolog && size > XmppStanzaLimits::kMaxHeaderBytes) {
            breakOff(QStringLiteral("a stream header larger than %1 bytes").arg(XmppStanzaLimits::kMaxHeaderBytes));
            return data.size();
        }
        // exceed() clears mHeld and sets mDropping, so nothing more of this stanza is appended
        // below; the scan still looks for its end.
        if (mPhase == Phase::Stream && size > XmppStanzaLimits::kMaxStanzaBytes)
            exceed(Limit::Size);
        if (!mDropping)
            mHeld.append(mData + mUnitStart, pos - mUnitStart);
        mEarlier = size;
    }
    return pos;
}

void XmppStreamFramer::reset(QVector<Piece> &pieces)
{
    // Only a stanza being dropped is reported, with the size its earlier reads counted; a partial
    // header or kept stanza goes with the rest of the state.
    if (mInUnit && mDropping) {
        Piece piece;
        piece.kind = Kind::Dropped;
        piece.name = mStanzaName;
        piece.from = mStanzaFrom;
        piece.size = mEarlier;
        piece.reason = mDropReason;
        pieces.append(piece);
    }
    *this = XmppStreamFramer();
}

bool XmppStreamFramer::checkByte(uchar c)
{
    if (mUtf8Needed > 0) {
        if (c < mUtf8Low || c > mUtf8High) {
            breakOff(QStringLiteral("bytes that are not UTF-8"));
            return false;
        }
        mUtf8Low = 0x80;
        mUtf8High = 0xbf;
        mCodePoint = (mCodePoint << 6) | (c & 0x3f);
        // A complete sequence passes unless it is U+FFFE or U+FFFF, which fall through to the
        // error below: EF BF BE builds 0x0f, then 0x3ff, then 0xfffe.
        if (--mUtf8Needed > 0 || (mCodePoint != 0xfffe && mCodePoint != 0xffff))
            return true;
    } else if (c >= 0x20 && c < 0x80) {
        return true;
    } else if (c < 0x20) {
        if (c == '\t' || c == '\n' || c == '\r')
            return true;
        mCodePoint = c;
    } else if (c < 0xc2 || c > 0xf4) {
        breakOff(QStringLiteral("bytes that are not UTF-8"));
        return false;
    } else {
        // The second byte's range rules out overlong forms, surrogates and
        // code points past U+10FFFF.
        mUtf8Needed = c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
        // The lead byte keeps its payload bits, masked with 0x1f, 0x0f or 0x07; C3 A9 gives 0x03,
        // then (0x03 << 6) | 0x29 = 0xe9.
        mCodePoint = c & (0x3f >> mUtf8Needed);
        mUtf8Low = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
        mUtf8High = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
        return true;
    }
    breakOff(QStringLiteral("the character U+%1, which XML does not allow")
                 .arg(QString::number(mCodePoint, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    return false;
}

void XmppStreamFramer::scan(char c)
{
    switch (mState) {
    case State::Text:
        if (c == '<') {
            // The first '<' between stanzas opens a unit; after the XML declaration, the header's
            // tag continues the same unit.
            if (mLevel == 0 && !mInUnit)
                beginUnit();
            mState = State::Open;
        } else if (mLevel == 0) {
            // Only white space may come between stanzas; a run of it outside any unit is marked
            // from its first byte and becomes a Blank piece, while blanks after the declaration
            // belong to the header.
            if (!isSpace(c))
                breakOff(mPhase == Phase::Prolog ? QStringLiteral("no stream header")
                                                 : QStringLiteral("text between stanzas"));
            else if (!mInUnit && mBlankStart < 0)
                mBlankStart = mPos;
        }
        return;
    case State::Open:
        mEndTag = false;
        mEmpty = false;
        mStreamEnd = false;
        mNameHash = kHashStart;
        mName.clear();
        mNameLength = 0;
        mAttributes = 0;
        if (c == '/') {
            mEndTag = true;
            mState = State::Name;
        } else if (c == '!') {
            mBang.clear();
            mState = State::Bang;
        } else if (c == '?') {
            mBang.clear();
            mMatched = 0;
            // unitSize() is 2 only when this '<?' opens the unit, so the declaration must start
            // the header and may come only once.
            mState = State::Instruction;
            // Between stanzas, only the XML declaration that starts the
            // header, decided by its target.
            if (mLevel == 0 && mPhase == Phase::Prolog && (mDeclaration || unitSize() != 2))
                breakOff(QStringLiteral("no stream header"));
        } else if (isSpace(c) || c == '>' || c == '/' || c == '=' || c == '"' || c == '\'' || c == '<') {
            breakOff(QStringLiteral("a tag without a name"));
        } else {
            mState = State::Name;
            scan(c);
        }
        return;
    case State::Name:
        if (!isSpace(c) && c != '>' && c != '/') {
            mNameHash = hashed(mNameHash, c);
            if (mNameLength++ < kMaxName)
                mName.append(c);
            return;
        }
        if (mNameLength == 0) {
            breakOff(QStringLiteral("a tag without a name"));
            return;
        }
        endOfName();
        if (mPhase == Phase::Broken)
            return;
        mState = State::Tag;
        scanTag(c);
        return;
    case State::Tag:
    case State::AttributeName:
    case State::AfterAttributeName:
    case State::Equals:
    case State::Quoted:
        scanTag(c);
        return;
    case State::Bang:
        // mBang grows until it reads "--" or "[CDATA[", or until it stops being a prefix of both,
        // as "<!D" does.
        mBang.append(c);
        if (mBang == "--" || mBang == "[CDATA[") {
            if (mLevel == 0) {
                breakOff(mPhase == Phase::Prolog ? QStringLiteral("no stream header")
                         : mBang == "--"         ? QStringLiteral("a comment between stanzas")
                                                 : QStringLiteral("text between stanzas"));
                return;
            }
            mMatched = 0;
            mState = mBang == "--" ? State::Comment : State::CData;
        } else if (!QByteArray("--").startsWith(mBang) && !QByteArray("[CDATA[").startsWith(mBang)) {
            // A document type, or a declaration that only belongs in one:
            // nowhere in a stream.
            breakOff(mBang.startsWith('D') ? QStringLiteral("a document type declaration")
                                           : QStringLiteral("a markup declaration"));
        }
        return;
    case State::Comment:
    case State::CData: {
        const char dash = mState == State::Comment ? '-' : ']';
        // The last run of '-' or ']' is counted up to two, so "-->" or "]]>" ends the markup after
        // any number of them.
        if (c == dash)
            mMatched = std::min(mMatched + 1, 2);
        else if (c == '>' && mMatched == 2)
            mState = State::Text;
        else
            mMatched = 0;
        return;
    }
    case State::Instruction:
        // Between stanzas the target's first four bytes must be "xml" and a space; inside a stanza
        // an instruction is passed over to its "?>" unchecked.
        if (mLevel == 0 && mBang.size() < 4) {
            mBang.append(c);
            const bool declaration = mBang.size() < 4 ? QByteArray("xml").startsWith(mBang) : isSpace(c);
            if (!declaration || (mBang.size() == 4 && mPhase == Phase::Stream)) {
                breakOff(mPhase == Phase::Prolog ? QStringLiteral("no stream header")
                         : declaration           ? QStringLiteral("a second stream header")
                                                 : QStringLiteral("an instruction between stanzas"));
                return;
            }
            if (mBang.size() == 4)
                mDeclaration = true;
        }
        if (c == '>' && mMatched == 1) {
            if (mLevel == 0 && !mDeclaration)
                breakOff(mPhase == Phase::Prolog ? QStringLiteral("no stream header")
                                                 : QStringLiteral("an instruction between stanzas"));
            mState = State::Text;
        } else {
            mMatched = c == '?' ? 1 : 0;
        }
        return;
    }
}

void XmppStreamFramer::scanTag(char c)
{
    switch (mState) {
    case State::AttributeName:
        if (c == '=') {
            mState = State::Equals;
        } else if (isSpace(c)) {
            mState = State::AfterAttributeName;
        } else if (c == '"' || c == '\'') {
            beginValue(c);
        } else if (c == '>' || c == '/') {
            mState = State::Tag;
            scanTag(c);
        } else {
            // mXmlnsMatched advances only while every byte so far matches "xmlns:"; after that the
            // rest of the name, the prefix, is hashed: "xmlns:db" hashes "db".
            if (mXmlnsMatched == 6)
                mAttributeHash = hashed(mAttributeHash, c);
            else if (mXmlnsMatched == mAttributeLength && c == kXmlns[mXmlnsMatched])
                ++mXmlnsMatched;
            // True only while the name so far is a prefix of "from"; a fifth byte clears it, so at
            // the value a length of 4 means exactly "from".
            mFromMatched = mFromMatched && mAttributeLength < 4 && c == "from"[mAttributeLength];
            ++mAttributeLength;
        }
        return;
    case State::AfterAttributeName:
    case State::Equals:
        if (isSpace(c))
            return;
        if (c == '=' && mState == State::AfterAttributeName) {
            mState = State::Equals;
        } else if (c == '"' || c == '\'') {
            beginValue(c);
        } else {
            mState = State::Tag;
            scanTag(c);
        }
        return;
    case State::Quoted:
        // A value ends only at its own quote, so a '>' or '<' inside it ends nothing.
        if (c == mQuote) {
            mState = State::Tag;
            mCapturingFrom = false;
        } else if (mCapturingFrom && mStanzaFrom.size() < kMaxFrom) {
            mStanzaFrom.append(c);
        }
        return;
    default:
        break;
    }

    // Between a tag's attributes.
    if (c == '>') {
        endOfTag();
    } else if (c == '/') {
        mEmpty = true;
    } else if (!isSpace(c)) {
        mEmpty = false;
        if (c == '"' || c == '\'') {
            beginValue(c);
        } else if (c != '=') {
            mState = State::AttributeName;
            mAttributeHash = kHashStart;
            mAttributeLength = 0;
            mXmlnsMatched = 0;
            mFromMatched = true;
            scanTag(c);
        }
    }
}

void XmppStreamFramer::beginUnit()
{
    flushBlanks(mPos);
    mInUnit = true;
    mDropping = false;
    mHeld.clear();
    mEarlier = 0;
    mUnitStart = mPos;
    mStanzaName.clear();
    mStanzaFrom.clear();
}

void XmppStreamFramer::endOfName()
{
    const bool stream = mNameLength == int(sizeof(kStreamName)) - 1 && mName == kStreamName;
    if (mEndTag) {
        if (mLevel == 0) {
            if (stream && mPhase == Phase::Stream)
                mStreamEnd = true;
            else
                breakOff(QStringLiteral("the end tag </%1> closes no element").arg(QString::fromUtf8(mName)));
        } else if (mLevel <= mOpen.size() && mOpen.at(mLevel - 1) != mNameHash) {
            // Levels beyond the names mOpen keeps are not compared; every other level must match
            // its start tag by hash.
            breakOff(QStringLiteral("a mismatched end tag </%1>").arg(QString::fromUtf8(mName)));
        }
        return;
    }
    if (stream) {
        if (mPhase == Phase::Prolog)
            mHeaderTag = true;
        else
            breakOff(mLevel == 0 ? QStringLiteral("a second stream header")
                                 : QStringLiteral("a stream header inside a <%1>").arg(stanzaName()));
        return;
    }
    if (mPhase == Phase::Prolog) {
        breakOff(QStringLiteral("no stream header"));
        return;
    }
    if (mLevel == 0)
        mStanzaName = mName;
}

void XmppStreamFramer::beginValue(char quote)
{
    mQuote = quote;
    mState = State::Quoted;
    if (mEndTag)
        return;
    // from is captured only on the stanza's own tag, not on the header or nested elements, and
    // only for a name that is exactly "from".
    if (mLevel == 0 && !mHeaderTag && mFromMatched && mAttributeLength == 4) {
        mCapturingFrom = true;
        mStanzaFrom.clear();
    }
    const bool prefix = mXmlnsMatched == 6 && mAttributeLength > 6;
    mXmlnsMatched = 0;
    mFromMatched = false;
    mAttributeLength = 0;
    if (mDropping)
        return;
    if (++mAttributes > XmppStanzaLimits::kMaxAttributes) {
        if (mHeaderTag)
            breakOff(QStringLiteral("a stream header with more than %1 attributes")
                         .arg(XmppStanzaLimits::kMaxAttributes));
        else
            exceed(Limit::Attributes);
        return;
    }
    if (prefix)
        declarePrefix();
}

void XmppStreamFramer::declarePrefix()
{
    // Qt's parser copies every prefix in scope for each element; one declared
    // again adds none.
    for (const Prefix &prefix : qAsConst(mPrefixes)) {
        if (prefix.hash == mAttributeHash)
            return;
    }
    // Its level is that of the element being read, one below the current; the header's prefixes
    // sit at level 0, which closeScope(1) never removes, so they stay in scope for every stanza
    // and count toward each stanza's bound.
    mPrefixes.append({mAttributeHash, mHeaderTag ? 0 : mLevel + 1});
    if (mPrefixes.size() <= XmppStanzaLimits::kMaxPrefixes)
        return;
    if (mHeaderTag)
        breakOff(QStringLiteral("a stream header with more than %1 namespace prefixes")
                     .arg(XmppStanzaLimits::kMaxPrefixes));
    else
        exceed(Limit::Prefixes);
}

void XmppStreamFramer::closeScope(int level)
{
    // Prefixes are appended level by level, each element's after its parent's, so those at `level`
    // and deeper sit at the end.
    while (!mPrefixes.isEmpty() && mPrefixes.last().level >= level)
        mPrefixes.removeLast();
}

void XmppStreamFramer::exceed(Limit limit)
{
    if (mDropping)
        return;
    // The first limit crossed gives the reason; the held bytes are freed, and the scan continues
    // to the stanza's end to stay in step with the stream.
    mDropping = true;
    switch (limit) {
    case Limit::Depth:
        mDropReason = QStringLiteral("nested deeper than %1 levels").arg(XmppStanzaLimits::kMaxDepth);
        break;
    case Limit::Attributes:
        mDropReason = QStringLiteral("an element with more than %1 attributes").arg(XmppStanzaLimits::kMaxAttributes);
        break;
    case Limit::Prefixes:
        mDropReason = QStringLiteral("more than %1 namespace prefixes in scope").arg(XmppStanzaLimits::kMaxPrefixes);
        break;
    case Limit::Size:
        mDropReason = QStringLiteral("larger than %1 bytes").arg(XmppStanzaLimits::kMaxStanzaBytes);
        break;
    }
    mHeld.clear();
}

void XmppStreamFramer::endOfTag()
{
    mState = State::Text;
    if (mEndTag) {
        if (mStreamEnd) {
            // As the library knows it, whatever blanks the tag had.
            mInUnit = false;
            mHeld.clear();
            Piece piece;
            piece.kind = Kind::End;
            emitPiece(piece);
            mPhase = Phase::Ended;
            return;
        }
        // Leaving a level closes its prefixes and pops its name, if mOpen kept one for it.
        closeScope(mLevel);
        if (mLevel <= mOpen.size())
            mOpen.removeLast();
        if (--mLevel == 0)
            endStanza();
        return;
    }
    if (mHeaderTag) {
        if (mEmpty) {
            breakOff(QStringLiteral("a stream header that ends the stream"));
            return;
        }
        mHeaderTag = false;
        mDeclaration = false;
        Piece piece;
        piece.kind = Kind::Header;
        // From the unit's first '<', the XML declaration when there is one, to this '>'.
        piece.bytes = unitBytes();
        mInUnit = false;
        mHeld.clear();
        mPhase = Phase::Stream;
        emitPiece(piece);
        return;
    }
    // One rule with the extension's: every element is a level, empty or not.
    const int level = mLevel + 1;
    // With kMaxDepth at 128, the 129th nested element drops the stanza; mLevel still rises, so its
    // end tags are still counted to find where it ends.
    if (level > XmppStanzaLimits::kMaxDepth)
        exceed(Limit::Depth);
    if (mEmpty) {
        closeScope(level);
        // An empty element at level 0 is a whole stanza, as "<presence/>" is.
        if (mLevel == 0)
            endStanza();
        return;
    }
    mLevel = level;
    if (mOpen.size() < XmppStanzaLimits::kMaxDepth)
        mOpen.append(mNameHash);
}

void XmppStreamFramer::endStanza()
{
    // feed() checks the bound only at the end of a read, so a stanza that passes the bound and
    // ends within one read is caught here.
    const qint64 size = unitSize();
    if (size > XmppStanzaLimits::kMaxStanzaBytes)
        exceed(Limit::Size);
    Piece piece;
    piece.name = mStanzaName;
    piece.from = mStanzaFrom;
    if (mDropping) {
        piece.kind = Kind::Dropped;
        piece.size = size;
        piece.reason = mDropReason;
    } else {
        piece.kind = Kind::Stanza;
        piece.bytes = unitBytes();
    }
    mInUnit = false;
    mDropping = false;
    mHeld.clear();
    closeScope(1);
    mOpen.clear();
    emitPiece(piece);
}

void XmppStreamFramer::emitPiece(Piece piece)
{
    mPieces->append(std::move(piece));
    mDone = true;
}

void XmppStreamFramer::flushBlanks(int end)
{
    if (mBlankStart < 0)
        return;
    Piece piece;
    piece.kind = Kind::Blank;
    piece.bytes = QByteArray(mData + mBlankStart, end - mBlankStart);
    mPieces->append(piece);
    mBlankStart = -1;
}

void XmppStreamFramer::breakOff(const QString &reason)
{
    // The blanks before are handed over, however the reads fell.
    flushBlanks(mPos);
    mPhase = Phase::Broken;
    Piece piece;
    piece.kind = Kind::Broken;
    piece.reason = reason;
    // Appended directly rather than through emitPiece(): feed() sees the Broken phase and stops at
    // once.
    mPieces->append(piece);
}

qint64 XmppStreamFramer::unitSize() const
{
    // Bytes through mPos inclusive: a unit begun at 10 in this read with its '>' at 49 has 40
    // here, plus mEarlier.
    return mEarlier + mPos + 1 - mUnitStart;
}

QByteArray XmppStreamFramer::unitBytes() const
{
    const QByteArray here(mData + mUnitStart, mPos + 1 - mUnitStart);
    return mHeld.isEmpty() ? here : mHeld + here;
}

QString XmppStreamFramer::stanzaName() const
{
    return QString::fromUtf8(mStanzaName);
}

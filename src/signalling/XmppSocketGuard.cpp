#include "signalling/XmppSocketGuard.h"

#include "signalling/XmppStanzaGuard.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QSslSocket>

#include <QXmppClient.h>
#include <QXmppOutgoingClient.h>

namespace {

// The library's own reading of its socket, which the guard calls instead.
constexpr char kLibraryReadSlot[] = "_q_socketReadyRead";

constexpr int kMaxName = 32;
constexpr int kMaxStanzaTag = 4096;
constexpr char kStreamName[] = "stream:stream";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool XmppSocketGuard::install(QXmppClient *client)
{
    auto *stream = client->findChild<QXmppOutgoingClient *>(QString(), Qt::FindDirectChildrenOnly);
    auto *socket = stream ? stream->findChild<QSslSocket *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!socket || stream->metaObject()->indexOfSlot(QByteArray(kLibraryReadSlot).append("()")) < 0)
        return false;
    if (!QObject::disconnect(socket, SIGNAL(readyRead()), stream, nullptr))
        return false;

    // A loggable child: its warnings reach the client's log.
    auto *guard = new XmppSocketGuard(client);
    guard->mSocket = socket;
    guard->mStream = stream;
    connect(socket, &QIODevice::readyRead, guard, &XmppSocketGuard::onReadyRead);
    connect(socket, &QAbstractSocket::connected, guard, &XmppSocketGuard::reset);
    return true;
}

XmppSocketGuard::XmppSocketGuard(QObject *parent)
    : QXmppLoggable(parent)
{
}

void XmppSocketGuard::onReadyRead()
{
    if (!mSocket || !mStream)
        return;
    const QByteArray ready = feed(mSocket->readAll());
    if (ready.isEmpty())
        return;
    // Given back to the socket, whose reader reads them as if just received.
    for (int i = ready.size(); i-- > 0;)
        mSocket->ungetChar(ready.at(i));
    QMetaObject::invokeMethod(mStream, kLibraryReadSlot, Qt::DirectConnection);
}

void XmppSocketGuard::reset()
{
    mHeld.clear();
    mSafe = 0;
    mDepth = 0;
    mState = State::Text;
    mDropping = false;
    mDropped = 0;
}

QByteArray XmppSocketGuard::feed(const QByteArray &data)
{
    for (const char c : data)
        scan(c);
    const QByteArray ready = mHeld.left(mSafe);
    mHeld.remove(0, mSafe);
    mSafe = 0;
    return ready;
}

void XmppSocketGuard::scan(char c)
{
    if (mDropping)
        ++mDropped;
    else
        mHeld.append(c);

    switch (mState) {
    case State::Text:
        if (c == '<')
            mState = State::Open;
        else if (mDepth <= 1 && !mDropping)
            mSafe = mHeld.size();
        return;
    case State::Open:
        mEndTag = false;
        mSelfClosing = false;
        mName.clear();
        if (c == '/') {
            mEndTag = true;
            mState = State::Name;
        } else if (c == '!') {
            mBang.clear();
            mState = State::Bang;
        } else if (c == '?') {
            mMatched = 0;
            mState = State::Instruction;
        } else {
            mName.append(c);
            mState = State::Name;
        }
        return;
    case State::Name:
        if (!isSpace(c) && c != '>' && c != '/') {
            if (mName.size() < kMaxName)
                mName.append(c);
            return;
        }
        mState = State::Tag;
        Q_FALLTHROUGH();
    case State::Tag:
        if (c == '"' || c == '\'') {
            mQuote = c;
            mSelfClosing = false;
            mState = State::Quoted;
        } else if (c == '>') {
            endTag();
        } else if (!isSpace(c)) {
            mSelfClosing = c == '/';
        }
        return;
    case State::Quoted:
        if (c == mQuote)
            mState = State::Tag;
        return;
    case State::Bang:
        mBang.append(c);
        if (mBang == "--") {
            mMatched = 0;
            mState = State::Comment;
        } else if (mBang == "[CDATA[") {
            mMatched = 0;
            mState = State::CData;
        } else if (!QByteArray("--").startsWith(mBang) && !QByteArray("[CDATA[").startsWith(mBang)) {
            mState = State::Declaration;
            if (c == '>')
                endMarkup();
        }
        return;
    case State::Comment:
    case State::CData: {
        const char dash = mState == State::Comment ? '-' : ']';
        if (c == dash)
            mMatched = std::min(mMatched + 1, 2);
        else if (c == '>' && mMatched == 2)
            endMarkup();
        else
            mMatched = 0;
        return;
    }
    case State::Instruction:
        if (c == '>' && mMatched == 1)
            endMarkup();
        else
            mMatched = c == '?' ? 1 : 0;
        return;
    case State::Declaration:
        if (c == '>')
            endMarkup();
        return;
    }
}

void XmppSocketGuard::endMarkup()
{
    mState = State::Text;
    if (mDepth <= 1 && !mDropping)
        mSafe = mHeld.size();
}

void XmppSocketGuard::endTag()
{
    mState = State::Text;
    if (mEndTag) {
        if (mDepth > 0)
            --mDepth;
        if (mDepth <= 1) {
            if (mDropping)
                stanzaDropped();
            mSafe = mHeld.size();
        }
        return;
    }
    if (mName == kStreamName) {
        // Opened anew after the stream's encryption and authentication.
        if (mDropping)
            stanzaDropped();
        mDepth = 1;
        mSafe = mHeld.size();
        return;
    }
    if (mSelfClosing) {
        if (mDepth <= 1 && !mDropping)
            mSafe = mHeld.size();
        return;
    }
    ++mDepth;
    if (mDepth > XmppStanzaGuard::kMaxDepth + 1 && !mDropping)
        dropStanza();
}

void XmppSocketGuard::dropStanza()
{
    mDropping = true;
    // What is held past the last safe point is this stanza, from its start tag.
    mStanzaTag = mHeld.mid(mSafe, kMaxStanzaTag);
    const int tagEnd = mStanzaTag.indexOf('>');
    if (tagEnd >= 0)
        mStanzaTag.truncate(tagEnd + 1);
    mDropped = mHeld.size() - mSafe;
    mHeld.truncate(mSafe);
}

void XmppSocketGuard::stanzaDropped()
{
    static const QRegularExpression name(QStringLiteral("^<([^\\s/>]*)"));
    static const QRegularExpression from(QStringLiteral("\\sfrom\\s*=\\s*(?:'([^']*)'|\"([^\"]*)\")"));
    const QString tag = QString::fromUtf8(mStanzaTag);
    const QRegularExpressionMatch sender = from.match(tag);
    // The session's log masks the addresses' tokens.
    warning(QStringLiteral("Dropped a <%1> from %2 (%3 bytes): nested deeper than %4 levels")
                .arg(name.match(tag).captured(1), sender.captured(1) + sender.captured(2))
                .arg(mDropped)
                .arg(XmppStanzaGuard::kMaxDepth));
    mDropping = false;
    mDropped = 0;
    mStanzaTag.clear();
}

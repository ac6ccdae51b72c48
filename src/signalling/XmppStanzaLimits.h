#pragma once

#include <QtGlobal>

// What one stanza from the server may carry before the XMPP library reads
// it; the guards drop a stanza past any of these. Every bound is far above
// what servers and clients send, and keeps what Qt's DOM parser (which the
// library uses) and the library's own copy of an element take of one stanza
// to well under a second.
struct XmppStanzaLimits
{
    // Levels of elements, the stanza itself the first and every element one,
    // empty or not. The parser and the library's copy recurse once a level,
    // and the parser takes time that grows with the square of the depth.
    static constexpr int kMaxDepth = 128;

    // Attributes of one element, its namespace declarations among them. An
    // ICE candidate, among the widest elements of XMPP, has 12 and its
    // namespace; the parser and the library's copy take time that grows with
    // the square of the count (25,000 took over a minute).
    static constexpr int kMaxAttributes = 64;

    // Namespace prefixes declared around an element, the stream header's
    // among them: the parser's work for every element grows with them (64
    // around a megabyte of empty elements took 6 s). Streams use one or two
    // (stream, db).
    static constexpr int kMaxPrefixes = 16;

    // Bytes of one stanza: twice the largest a server relays (prosody takes
    // 256 KiB from clients and 512 KiB from other servers).
    static constexpr qint64 kMaxStanzaBytes = 1024 * 1024;

    // Bytes of the stream's header, which the library reads again with every
    // stanza: a server's is a few hundred.
    static constexpr qint64 kMaxHeaderBytes = 4096;
};

#pragma once

#include <QString>

// A text that came from a peer or the server (an address, a command, a body)
// as one log line shows it: every token masked in the whole text, then its
// beginning and the whole's length when it is long (logging::LogExcerpt),
// control characters escaped.
class PeerLogText
{
public:
    PeerLogText() = delete;

    static QString of(const QString &text);
};

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The TURN parameter text of a connection link: a comma-separated list of ICE
// server entries, each optionally in double quotes: "stun:" host and port, or
// "turn:"/"turns:" host and port, an optional "+", then "[" user "|" password "]".
// Entries of another shape are skipped.
class TurnParams
{
public:
    struct TurnServer
    {
        QString url; // scheme, colon, host and port
        QString user;
        QString password;
    };

    TurnParams() = delete;

    // The entries as the engine takes them: STUN entries whole, TURN entries split.
    static void parse(const QString &text, QStringList *stunServers, QList<TurnServer> *turnServers);

    // The URLs for the peer configuration and the "cred" command:
    // "stun://host:port" and "turn[s]://user:password@host:port", user and
    // password percent-encoded.
    static QStringList iceServerUrls(const QString &text);

private:
    static QStringList entries(const QString &text);
};

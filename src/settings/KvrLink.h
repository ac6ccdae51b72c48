#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// True when the text starts with one of the link schemes the viewer accepts
// ("kvr://", "kvrc://", "pmx://", "pmxc://", "ldq://", "ldqc://"; letter case
// matters).
bool isSupportedLinkScheme(const QString &text);

// A connection link as the controller hands it over, and the fields parsed
// from it. The link text, its "params", the password and the tokens are
// secrets: nothing here writes them to the log.
class KvrLink
{
public:
    QString link;       // the whole link text, set by the caller
    QString plx_token;
    QString scheme;
    QString authority;  // user part "@" host part
    QString token;
    QString id;         // the authority up to its first "."
    QString turnParams;
    QString version;
    QString os_type;
    QString host;
    QString port;
    QString password;
    QString tls_mode;
    QString tool_type;
    quint64 rbac = 0;
    quint64 features = 0;
    QString jid;
    int link_ver = 0;
    bool valid = false; // set by the caller from parse()

    // Checks the form of the text and fills the fields from it. Returns true
    // only when every step succeeds; a link that fails after its scheme and
    // authority were read keeps those and leaves the parameter fields alone.
    bool parse(const QString &text);

    // scheme "://" authority, without the query.
    QString toString() const;

    // The URL user name and the host of toString(), fully decoded, split at
    // "." (empty pieces kept): the first of each names the agent and the
    // subdomain.
    QStringList userNameLabels() const;
    QStringList hostLabels() const;

    // What the session signs in with, taken from the text of toString(): the
    // whole text must be "kvr://<32 hex digits>.<any>@<company>.<domain>",
    // with an optional "/" and blanks around it.
    struct ServerPart
    {
        QString token;
        QString company;
        QString domain;
        QString agentJid; // token "." company "@" domain "/windows"
    };
    static bool parseServerPart(const QString &text, ServerPart *part);

    // The "port" field as a number; 0 (with a warning) when it is not a
    // decimal number from 0 to 65535.
    quint16 portNumber() const;

    static void registerMetaType();

    // The two patterns a link and its decoded "params" text must match whole.
    static QString linkPattern();
    static QString paramsPattern();
};

// Bits of a link's features value that the viewer acts on.
enum LinkFeature : quint64 {
    LinkFeatureCurtainMode = 0x2000,
    LinkFeatureBlockInput = 0x4000,
};

// The link allows curtain mode, and blocking the remote user's input.
constexpr bool hasCurtainModeFeature(quint64 features)
{
    return (features & LinkFeatureCurtainMode) != 0;
}
constexpr bool hasBlockInputFeature(quint64 features)
{
    return (features & LinkFeatureBlockInput) != 0;
}

Q_DECLARE_METATYPE(KvrLink)

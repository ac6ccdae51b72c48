/*
 * Declares the process-wide session data of the viewer: the KvrLink, the XMPP options, the session
 * id and the initial-connection flag. Each is a Q_PROPERTY with a setter slot and a change signal.
 * The link's user and host parts are split and cached when the link is set, not on each read.
 * Callers can use shared() to reach the one instance, or make their own.
 */
#pragma once

#include "settings/KvrLink.h"
#include "settings/XmppOptions.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace app {

// Process-wide data of the viewer's session, held by
// tools::SingletonContainer<app::ViewerGlobalData>.
class ViewerGlobalData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(KvrLink kvrLink READ kvrLink WRITE setKvrLink NOTIFY kvrLinkChanged)
    Q_PROPERTY(settings::XmppOptions xmppOptions READ xmppOptions WRITE setXmppOptions NOTIFY xmppOptionsChanged)
    Q_PROPERTY(QString sessionId READ sessionId WRITE setSessionId NOTIFY sessionIdCahnged)
    Q_PROPERTY(bool initialConnectionFlag READ initialConnectionFlag WRITE setInitialConnectionFlag NOTIFY
                   initialConnectionFlagChanged)

public:
    explicit ViewerGlobalData(QObject *parent = nullptr);

    // The shared object of the process, made on first use.
    static std::shared_ptr<ViewerGlobalData> shared();

    // Getters return copies, so a caller cannot change the stored state without going through a
    // setter.
    KvrLink kvrLink() const { return mKvrLink; }
    settings::XmppOptions xmppOptions() const { return mXmppOptions; }
    QString sessionId() const { return mSessionId; }
    bool initialConnectionFlag() const { return mInitialConnectionFlag; }

    // The link's user name and host (fully decoded), each split at ".".
    QStringList linkUserParts() const { return mLinkUserParts; }
    QStringList linkHostParts() const { return mLinkHostParts; }

public slots:
    void setKvrLink(const KvrLink &link);
    void setXmppOptions(const settings::XmppOptions &options);
    void setSessionId(const QString &sessionId);
    void setInitialConnectionFlag(bool flag);

signals:
    void kvrLinkChanged();
    void xmppOptionsChanged();
    void sessionIdCahnged();
    void initialConnectionFlagChanged();

private:
    KvrLink mKvrLink;
    settings::XmppOptions mXmppOptions;
    QString mSessionId;
    // Starts as true until a setter changes it.
    bool mInitialConnectionFlag = true;
    // Filled only by setKvrLink(); a default-built object has empty lists even though it has a
    // link.
    QStringList mLinkUserParts;
    QStringList mLinkHostParts;
};

} // namespace app

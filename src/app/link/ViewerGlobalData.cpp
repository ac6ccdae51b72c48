/*
 * Holds the viewer's session data as Qt properties, with a change signal for each. The constructor
 * registers the types that these properties and queued signals carry. The shared instance comes
 * from SingletonContainer. Setting the link also refreshes the cached host and user parts.
 */
#include "app/link/ViewerGlobalData.h"

#include "app/link/SingletonContainer.h"

#include <QUrl>

namespace app {

ViewerGlobalData::ViewerGlobalData(QObject *parent)
    : QObject(parent)
{
    // These types must be registered so that they can travel through properties and queued
    // connections.
    KvrLink::registerMetaType();
    qRegisterMetaType<settings::XmppOptions>("settings::XmppOptions");
}

std::shared_ptr<ViewerGlobalData> ViewerGlobalData::shared()
{
    return tools::SingletonContainer<ViewerGlobalData>::shared();
}

void ViewerGlobalData::setKvrLink(const KvrLink &link)
{
    mKvrLink = link;
    tools::SingletonContainer<ViewerGlobalData>::container().create();
    // The lists follow this object's own link (for the shared object, the
    // shared link).
    mLinkUserParts = mKvrLink.userNameLabels();
    mLinkHostParts = mKvrLink.hostLabels();
    emit kvrLinkChanged();
}

void ViewerGlobalData::setXmppOptions(const settings::XmppOptions &options)
{
    // Unlike the other setters, this one signals on every call, even when the options are
    // unchanged.
    mXmppOptions = options;
    emit xmppOptionsChanged();
}

void ViewerGlobalData::setSessionId(const QString &sessionId)
{
    // An equal value is ignored, so the signal fires only on a real change.
    if (mSessionId == sessionId)
        return;
    mSessionId = sessionId;
    emit sessionIdCahnged();
}

void ViewerGlobalData::setInitialConnectionFlag(bool flag)
{
    if (mInitialConnectionFlag == flag)
        return;
    mInitialConnectionFlag = flag;
    emit initialConnectionFlagChanged();
}

} // namespace app

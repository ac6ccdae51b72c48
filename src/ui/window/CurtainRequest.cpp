#include "ui/window/CurtainRequest.h"

#include <QCoreApplication>

using SkvViewer::CurtainResult;

namespace {

// The window's texts: translated under its context.
QString windowText(const char *text)
{
    return QCoreApplication::translate("SkvViewerWindow", text);
}

} // namespace

CurtainRequest::CurtainRequest(QObject *parent)
    : QObject(parent)
{
    mTimer.setSingleShot(true);
    mTimer.setInterval(kAnswerWaitMs);
    connect(&mTimer, &QTimer::timeout, this, &CurtainRequest::answerOverdue);
}

void CurtainRequest::begin(bool checked, const Items &current)
{
    if (!mPending) {
        mBefore = current;
        // The item has already toggled itself: before the request it was the other way.
        mBefore.curtain.checked = !checked;
    }
    mPending = true;
    mTimer.start();
}

CurtainRequest::Outcome CurtainRequest::answer(bool activate, CurtainResult result, const Items &current)
{
    const bool requested = mPending;
    mTimer.stop();
    mPending = false;
    Outcome outcome;
    outcome.activate = activate;
    if (result == CurtainResult::Ok) {
        outcome.accepted = true;
        outcome.items.curtain = {true, activate};
        outcome.items.block = {true, activate};
        return outcome;
    }
    outcome.message = refusalText(result);
    // Refused: nothing changed on the device, so both items show again what
    // they showed before the request (the remote user's input stays blocked
    // or free as it was).
    outcome.items.curtain = {true, requested ? mBefore.curtain.checked : !activate};
    outcome.items.block = {true, requested ? mBefore.block.checked : current.block.checked};
    return outcome;
}

CurtainRequest::Outcome CurtainRequest::expire()
{
    mPending = false;
    Outcome outcome;
    outcome.message = refusalText(CurtainResult::InProgress);
    outcome.items = mBefore;
    return outcome;
}

CurtainRequest::Items CurtainRequest::cancel()
{
    mTimer.stop();
    mPending = false;
    return mBefore;
}

QString CurtainRequest::refusalText(CurtainResult result)
{
    switch (result) {
    case CurtainResult::InProgress:
        return windowText(QT_TRANSLATE_NOOP("SkvViewerWindow",
                                            "Curtain mode is currently not available. Please try again later"));
    case CurtainResult::Denied:
        return windowText(QT_TRANSLATE_NOOP("SkvViewerWindow", "Curtain mode is not available due to security policies"));
    case CurtainResult::NotSupported:
        return windowText(QT_TRANSLATE_NOOP("SkvViewerWindow", "Curtain mode is not supported by the device"));
    case CurtainResult::Ok:
    case CurtainResult::Failed:
        break;
    }
    return windowText(QT_TRANSLATE_NOOP("SkvViewerWindow", "An error occurred while activating the curtain mode"));
}

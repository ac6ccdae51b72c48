/*
 * Carries one curtain request on the action bar. begin() records the items and disables Curtain
 * Mode; answer(), the request's overdue timer or sessionStopped() then ends it through
 * CurtainRequest, and the outcome is put back on both bar items. The items are read again from the
 * bar's actions menu each time they are needed.
 */
#include "ui/window/CurtainFlow.h"

#include "ui/actionbar/ActionBarWidget.h"
#include "ui/actionbar/ActionsMenu.h"

#include <QAction>

CurtainFlow::CurtainFlow(ActionBarWidget *bar, QObject *parent)
    : QObject(parent)
    , mBar(bar)
{
    // With no answer in time, expire() yields a refusal with the "not available" text and both
    // items as they were before the request.
    connect(&mRequest, &CurtainRequest::answerOverdue, this, [this] {
        qWarning("Curtain mode request got no answer");
        show(mRequest.expire());
    });
}

void CurtainFlow::begin(bool checked)
{
    // The items are read after the toggle, so curtain.checked already holds the new value;
    // CurtainRequest flips it back for the state before.
    mRequest.begin(checked, items());
    // Disabled until the handler answers.
    mBar->slotCurtainModeStateChanged(false, checked);
}

void CurtainFlow::answer(bool activate, SkvViewer::CurtainResult result)
{
    show(mRequest.answer(activate, result, items()));
}

void CurtainFlow::sessionStopped()
{
    // A request of the run that ended gets no answer: it must not answer
    // itself as "not available" during the next one.
    if (mRequest.isPending())
        showItems(mRequest.cancel());
}

CurtainRequest::Items CurtainFlow::items() const
{
    const QAction *curtain = mBar->actionsMenu()->curtainModeAction();
    const QAction *block = mBar->actionsMenu()->userInputBlockAction();
    CurtainRequest::Items items;
    // A missing action reads as disabled and unchecked.
    items.curtain = {curtain && curtain->isEnabled(), curtain && curtain->isChecked()};
    items.block = {block && block->isEnabled(), block && block->isChecked()};
    return items;
}

void CurtainFlow::show(const CurtainRequest::Outcome &outcome)
{
    if (outcome.accepted)
        emit disableHostInput(outcome.activate);
    else
        emit refused(outcome.message);
    showItems(outcome.items);
}

void CurtainFlow::showItems(const CurtainRequest::Items &items)
{
    mBar->slotCurtainModeStateChanged(items.curtain.enabled, items.curtain.checked);
    mBar->slotUserInputBlockStateChanged(items.block.enabled, items.block.checked);
}

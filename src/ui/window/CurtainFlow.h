#pragma once

#include "session/CurtainReply.h"
#include "ui/window/CurtainRequest.h"

#include <QObject>
#include <QString>

class ActionBarWidget;

// The window's curtain requests on the action bar: the Curtain Mode and
// Block User Input items while a request waits (CurtainRequest) and once the
// answer, or its absence, is known. What the outcome asks of the window
// beyond the items (blocking the remote user's input, a box with the refusal)
// it asks by its signals.
class CurtainFlow : public QObject
{
    Q_OBJECT
public:
    explicit CurtainFlow(ActionBarWidget *bar, QObject *parent = nullptr);

    void setAnswerWaitMs(int ms) { mRequest.setAnswerWaitMs(ms); }

    // The Curtain Mode item was toggled to `checked`: it is disabled until
    // the answer comes.
    void begin(bool checked);
    // The handler's answer, awaited or not.
    void answer(bool activate, SkvViewer::CurtainResult result);
    // The session stopped: a waiting request gets no answer, and its items
    // go back as they were before it.
    void sessionStopped();
    // The window closes: a waiting request is dropped, the items stay.
    void cancel() { mRequest.cancel(); }

signals:
    // Granted: the remote user's input is to be blocked (true) or freed.
    void disableHostInput(bool disable);
    // Refused, or unanswered in time: the text the user is shown.
    void refused(const QString &message);

private:
    CurtainRequest::Items items() const;
    void show(const CurtainRequest::Outcome &outcome);
    void showItems(const CurtainRequest::Items &items);

    ActionBarWidget *mBar;
    CurtainRequest mRequest;
};

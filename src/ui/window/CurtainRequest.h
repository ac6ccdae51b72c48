#pragma once

#include "session/CurtainReply.h"

#include <QObject>
#include <QString>
#include <QTimer>

// One curtain request of the window, from the toggled item to the agent's
// answer (or its absence): it keeps what the curtain and block-input items
// showed before the request, and tells the window what they show afterwards.
// A refusal, or no answer in time, puts both back as they were; an accepted
// request blocks the remote user's input with an activated curtain and frees
// it with a deactivated one.
class CurtainRequest : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAnswerWaitMs = 30000;

    struct Item
    {
        bool enabled = false;
        bool checked = false;
    };
    struct Items
    {
        Item curtain;
        Item block;
    };
    // What becomes of the request: accepted (the remote user's input is
    // blocked or freed as `activate` says) or refused with a message; the items to show.
    struct Outcome
    {
        bool accepted = false;
        bool activate = false;
        QString message;
        Items items;
    };

    explicit CurtainRequest(QObject *parent = nullptr);

    // A request is waited for this long, then answerOverdue.
    void setAnswerWaitMs(int ms) { mTimer.setInterval(ms); }

    // The curtain item was toggled to `checked`; `current` holds both items
    // as they are now. A request that is still waiting keeps the first state.
    void begin(bool checked, const Items &current);
    // The agent's answer, pending or not; `current` as above.
    Outcome answer(bool activate, SkvViewer::CurtainResult result, const Items &current);
    // No answer came: both items as before the request.
    Outcome expire();
    // The session stopped: no answer is to come, nor the box of its absence;
    // both items as before the request.
    Items cancel();
    bool isPending() const { return mPending; }

    // The text a refused request shows.
    static QString refusalText(SkvViewer::CurtainResult result);

signals:
    void answerOverdue();

private:
    QTimer mTimer;
    bool mPending = false;
    Items mBefore;
};

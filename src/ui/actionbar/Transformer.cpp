#include "Transformer.h"

Transformer::Transformer(Mode mode, const QList<QWidget *> &buttons, std::function<bool(const QWidget *)> mayShow,
                         QObject *parent)
    : QObject(parent)
    , mTimer(this)
    , mMode(mode)
    , mMayShow(std::move(mayShow))
{
    for (QWidget *button : buttons)
        mButtons.append(button);
    mTimer.setTimerType(Qt::PreciseTimer);
    connect(&mTimer, &QTimer::timeout, this, &Transformer::step);
}

void Transformer::start(int intervalMs)
{
    mTick = 0;
    mTimer.start(intervalMs);
}

void Transformer::step()
{
    emit beforeNextIteration();
    if (mTick >= mButtons.size()) {
        mTimer.stop();
        mTick = 0;
        emit transformationDone();
        return;
    }
    QWidget *button = mButtons.at(mTick++);
    if (!button)
        return;
    if (mMode == Hide)
        button->hide();
    else
        button->setVisible(!mMayShow || mMayShow(button));
}

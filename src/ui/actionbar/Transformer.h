#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Folds the bar's middle buttons away, or back, one button per tick. Before
// each tick it asks for the bar to be re-placed, so a centred or right-aligned
// bar stays so while it shrinks or grows.
class Transformer : public QObject
{
    Q_OBJECT
public:
    enum Mode { Show = 0, Hide = 1 };
    static constexpr int DefaultInterval = 10;

    // `mayShow` tells, when unfolding, whether a button is to be seen at all.
    Transformer(Mode mode, const QList<QWidget *> &buttons, std::function<bool(const QWidget *)> mayShow,
                QObject *parent = nullptr);

    Mode mode() const { return mMode; }
    void start(int intervalMs = DefaultInterval);
    bool isRunning() const { return mTimer.isActive(); }

signals:
    void transformationDone();
    void beforeNextIteration();

private:
    void step();

    QTimer mTimer;
    Mode mMode;
    QList<QPointer<QWidget>> mButtons;
    std::function<bool(const QWidget *)> mMayShow;
    int mTick = 0;
};

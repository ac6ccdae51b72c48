#include "PositionController.h"

#include "ui/actionbar/AutoHidePolicy.h"

#include <QPropertyAnimation>
#include <QWidget>

PositionController::PositionController(QWidget *bar)
    : QObject(bar)
    , mBar(bar)
    , mSlide(new QPropertyAnimation(bar, "pos", this))
{
    mSlide->setDuration(DefaultSlideDuration);
    connect(mSlide, &QPropertyAnimation::finished, this, &PositionController::onSlideFinished);
    mPosition = centredPosition();
}

QWidget *PositionController::findMainWindow() const
{
    return mBar->parentWidget();
}

QPoint PositionController::leftPosition() const
{
    if (!findMainWindow())
        return mPosition;
    return QPoint(0, mBar->y());
}

QPoint PositionController::rightPosition() const
{
    const QWidget *window = findMainWindow();
    if (!window)
        return mPosition;
    return QPoint(BarPlacement::rightX(window->width(), mBar->width()), mBar->y());
}

QPoint PositionController::centredPosition() const
{
    const QWidget *window = findMainWindow();
    if (!window)
        return mPosition;
    return QPoint(BarPlacement::centredX(window->width(), mBar->width()), mBar->y());
}

QPoint PositionController::placedPosition(PlacementMode mode) const
{
    switch (mode) {
    case Left:
        return leftPosition();
    case Right:
        return rightPosition();
    case Centered:
        return centredPosition();
    case Free:
        break;
    }
    return mPosition;
}

void PositionController::update()
{
    if (mMode == Free)
        snapPosition(mPosition);
    else
        mPosition = placedPosition(mMode);
    mBar->move(mPosition);
}

void PositionController::snapPosition(QPoint &position)
{
    mMode = BarPlacement::snap(position.x(), leftPosition().x(), rightPosition().x(), centredPosition().x()).mode;
    if (mMode != Free)
        position = placedPosition(mMode);
}

void PositionController::startDrag(int x)
{
    mDragging = true;
    mDragStartX = x;
}

void PositionController::dragTo(int x)
{
    if (!mDragging)
        return;
    mPosition.rx() += x - mDragStartX;
    // Free until the moved position snaps somewhere.
    mMode = Free;
    update();
}

void PositionController::endDrag()
{
    mDragging = false;
}

bool PositionController::isSliding() const
{
    return mSlide->state() == QAbstractAnimation::Running;
}

void PositionController::setSlideDuration(int ms)
{
    mSlide->setDuration(ms);
}

void PositionController::animateCollapse(bool show)
{
    if (isSliding())
        return;
    mSlidingDown = show;
    mSlide->setStartValue(mBar->pos());
    mSlide->setEndValue(QPoint(mBar->x(), show ? 0 : -mBar->height()));
    mSlide->start();
}

void PositionController::revealBar()
{
    if (isSliding()) {
        if (mSlidingDown)
            return;
        mSlide->stop();
    }
    if (mSlidUp || mBar->y() != 0)
        animateCollapse(true);
}

void PositionController::onSlideFinished()
{
    // The state follows where the slide went, so a slide that was turned
    // round cannot leave the flag inverted.
    mSlidUp = !mSlidingDown;
    mPosition = mBar->pos();
    update();
    emit slideFinished(mSlidingDown);
}

void PositionController::autoHideStep(const QPoint &globalPointer, bool pinned, bool menuOpen)
{
    const QWidget *window = findMainWindow();
    if (!window)
        return;
    AutoHidePolicy::Input input;
    input.pointer = window->mapFromGlobal(globalPointer);
    input.windowSize = window->size();
    input.barHeight = mBar->height();
    input.slidUp = mSlidUp;
    input.pinned = pinned;
    input.menuOpen = menuOpen;
    input.dragging = mDragging;
    switch (AutoHidePolicy::decide(input)) {
    case AutoHidePolicy::SlideDown:
        animateCollapse(true);
        break;
    case AutoHidePolicy::SlideUp:
        animateCollapse(false);
        break;
    case AutoHidePolicy::Stay:
        break;
    }
}

#pragma once

#include "ui/actionbar/BarPlacement.h"

#include <QObject>
#include <QPoint>

class QPropertyAnimation;
class QWidget;

// Keeps the action bar on its window's top edge: left, centred, right or
// free, snapping while the user drags it by its handle; slides it out of
// sight and back for the auto-hide of full screen. The window is the bar's
// parent widget.
class PositionController : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultSlideDuration = 300;

    explicit PositionController(QWidget *bar);

    QWidget *findMainWindow() const;
    QPoint leftPosition() const;
    QPoint rightPosition() const;
    QPoint centredPosition() const;

    // Re-applies the placement mode and moves the bar there.
    void update();
    // Snaps a position of the bar (changing the mode with it).
    void snapPosition(QPoint &position);

    PlacementMode mode() const { return mMode; }
    QPoint position() const { return mPosition; }

    // The drag by the handle; x in bar coordinates.
    void startDrag(int x);
    void dragTo(int x);
    void endDrag();
    bool isDragging() const { return mDragging; }

    // Slides the bar down into view (show) or up out of sight. A request
    // while a slide runs is dropped.
    void animateCollapse(bool show);
    // Brings the bar back into view whatever it is doing: a slide up that
    // runs is turned round.
    void revealBar();
    bool isSlidUp() const { return mSlidUp; }
    bool isSliding() const;
    void setSlideDuration(int ms);

    // One auto-hide tick: the pointer's global position and what keeps the
    // bar in view.
    void autoHideStep(const QPoint &globalPointer, bool pinned, bool menuOpen);

signals:
    void slideFinished(bool shown);

private:
    void onSlideFinished();
    QPoint placedPosition(PlacementMode mode) const;

    QWidget *mBar;
    QPoint mPosition;
    int mDragStartX = 0;
    bool mDragging = false;
    PlacementMode mMode = Centered;
    bool mSlidUp = false;
    bool mSlidingDown = false;
    QPropertyAnimation *mSlide;
};

/*
 * Implements the display list's accessors and setters, each taking the recursive mutex for its own
 * read or write only. Several values read together go through viewPortState() or an outer hold of
 * mutex().
 */
#include "rfb/RfbDisplayList.h"

#include <QMutexLocker>

namespace SkvViewer {

QList<RfbDisplayInfo> RfbDisplayList::displays() const
{
    QMutexLocker locker(&mMutex);
    return mDisplays;
}

int RfbDisplayList::size() const
{
    QMutexLocker locker(&mMutex);
    return mDisplays.size();
}

quint32 RfbDisplayList::viewMode() const
{
    QMutexLocker locker(&mMutex);
    return mViewMode;
}

quint8 RfbDisplayList::currentDisplay() const
{
    QMutexLocker locker(&mMutex);
    return mCurrentDisplay;
}

quint8 RfbDisplayList::displayCount() const
{
    QMutexLocker locker(&mMutex);
    return mDisplayCount;
}

RfbViewPortState RfbDisplayList::viewPortState() const
{
    QMutexLocker locker(&mMutex);
    return {mViewMode, mCurrentDisplay, mDisplayCount};
}

void RfbDisplayList::reset()
{
    QMutexLocker locker(&mMutex);
    mViewMode = 0;
    mCurrentDisplay = 0;
    mDisplays.clear();
    // An empty list still counts as one display, so switchToNextDisplay(), which needs two, does
    // nothing after a reset.
    mDisplayCount = 1;
}

void RfbDisplayList::setDisplays(const QList<RfbDisplayInfo> &displays)
{
    QMutexLocker locker(&mMutex);
    mDisplays = displays;
    // The count follows the list size, so an empty DisplaysResult gives zero, unlike reset().
    mDisplayCount = quint8(displays.size());
}

void RfbDisplayList::setViewPort(quint32 viewMode, quint8 currentDisplay)
{
    QMutexLocker locker(&mMutex);
    mViewMode = viewMode;
    mCurrentDisplay = currentDisplay;
}

} // namespace SkvViewer

#pragma once

#include "rfb/RfbDisplayInfo.h"

#include <QList>
#include <QRecursiveMutex>

namespace SkvViewer {

// The three view-port values, read together.
struct RfbViewPortState
{
    quint32 viewMode = 0;
    quint8 currentDisplay = 0;
    quint8 displayCount = 0;
};

// The remote displays of the last DisplaysResult and the view port chosen
// among them. Written on the protocol thread, read by the window on the GUI
// thread: every accessor takes the recursive mutex, and a reader that needs
// several values at once holds mutex() around them (or takes viewPortState()).
class RfbDisplayList
{
public:
    QRecursiveMutex &mutex() const { return mMutex; }

    QList<RfbDisplayInfo> displays() const;
    int size() const;
    quint32 viewMode() const;
    quint8 currentDisplay() const;
    quint8 displayCount() const;
    RfbViewPortState viewPortState() const;

    // Whole desktop, display 0, an empty list counted as one display.
    void reset();
    // Replaces the list; the count becomes the number of entries.
    void setDisplays(const QList<RfbDisplayInfo> &displays);
    void setViewPort(quint32 viewMode, quint8 currentDisplay);

private:
    mutable QRecursiveMutex mMutex;
    QList<RfbDisplayInfo> mDisplays;
    quint32 mViewMode = 0;
    quint8 mCurrentDisplay = 0;
    quint8 mDisplayCount = 1;
};

} // namespace SkvViewer

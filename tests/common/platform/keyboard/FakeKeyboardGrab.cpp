/*
 * Counts grabs and releases; a refused or null-window grab changes nothing, and a release without
 * a grab is not counted.
 */
#include "platform/keyboard/FakeKeyboardGrab.h"

namespace platform {

bool FakeKeyboardGrab::grab(QWindow *window)
{
    if (!window || mRefuse)
        return false;
    ++mGrabs;
    mWindow = window;
    return true;
}

void FakeKeyboardGrab::release()
{
    if (!mWindow)
        return;
    ++mReleases;
    mWindow = nullptr;
}

} // namespace platform

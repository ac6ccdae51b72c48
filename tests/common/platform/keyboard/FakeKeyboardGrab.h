#pragma once

#include "platform/keyboard/KeyboardGrab.h"

namespace platform {

// Records grabs and releases for tests; refuses grabs when told to.
class FakeKeyboardGrab : public KeyboardGrab
{
public:
    bool grab(QWindow *window) override;
    void release() override;
    bool isGrabbed() const override { return mWindow != nullptr; }

    void setRefuse(bool refuse) { mRefuse = refuse; }
    QWindow *window() const { return mWindow; }
    int grabs() const { return mGrabs; }
    int releases() const { return mReleases; }

private:
    QWindow *mWindow = nullptr;
    bool mRefuse = false;
    int mGrabs = 0;
    int mReleases = 0;
};

} // namespace platform

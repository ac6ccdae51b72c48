#pragma once

#include <QtGlobal>

class QKeyEvent;
class RfbKeySym;

namespace platform {
class SystemKeyboardState;
struct NativeKeyMessage;
} // namespace platform

namespace SkvViewer {

// The key path from a Qt key event to the key-symbol mapper: the event
// becomes the Windows key messages the platform layer derives from it, the
// system keyboard state notes each, and the mapper turns them into key
// symbols for its listener (the view).
class SkvKeyInput
{
public:
    // The link's OS types: 4 is one whose Windows keys always go to the remote side.
    static constexpr int kRemoteOsDefault = 3;
    static constexpr int kRemoteOsWithWindowsKeys = 4;

    // Neither is owned.
    SkvKeyInput(RfbKeySym *mapper, platform::SystemKeyboardState *keyboard);

    void setRemoteOsType(int type) { mRemoteOsType = type; }
    int remoteOsType() const { return mRemoteOsType; }

    // True when the key went to the mapper and the local side must ignore it.
    // specialKeysActive: "Send Special Keys" is on and the view has the focus,
    // so the Windows keys are the remote side's whatever its OS type.
    bool processKeyEvent(const QKeyEvent &event, bool specialKeysActive);
    bool processKeyMessage(const platform::NativeKeyMessage &message, bool specialKeysActive);

    void focusLost();
    void focusRestored();

private:
    RfbKeySym *mMapper;
    platform::SystemKeyboardState *mKeyboard;
    int mRemoteOsType = kRemoteOsDefault;
};

} // namespace SkvViewer

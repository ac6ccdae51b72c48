#pragma once

#include <QtGlobal>

#include <array>

class LogWriter;
class RfbKeySymListener;

namespace platform {
class KeyboardState;
}

// Turns Windows key events (virtual key + key data) into RFB key symbols for
// a listener. Keeps its own picture of the held keys so that it can tell left
// from right modifiers, translate keys outside its table with the current
// layout, release modifiers on focus loss and resynchronise them on focus
// return. GUI thread only.
class RfbKeySym
{
public:
    // keyboard: the system keyboard (layout, key and toggle states); the
    // process's SystemKeyboardState when null. None of the pointers is owned.
    RfbKeySym(RfbKeySymListener *listener, LogWriter *logWriter, platform::KeyboardState *keyboard = nullptr);
    virtual ~RfbKeySym();

    RfbKeySym(const RfbKeySym &) = delete;
    RfbKeySym &operator=(const RfbKeySym &) = delete;

    // keyData as in a Windows key message: bit 31 release, bit 24 extended.
    void processKeyEvent(quint32 virtualKey, quint32 keyData);
    void processFocusLoss();
    void processFocusRestoration();

    bool isHeld(quint32 virtualKey) const;
    bool deadKeyPending() const { return m_deadKey; }

    // Applies the Scroll Lock rule (Alt as Meta), then delivers.
    virtual void sendKeySymEvent(quint32 keySym, bool down);
    virtual void deliverKeySym(quint32 keySym, bool down);

private:
    static constexpr int kBufferSize = 20;

    int translate(quint32 virtualKey, const quint8 *keyState, char16_t *buffer, bool repeatWhenYielding);
    void sendText(const char16_t *buffer, int count, bool down, bool control, bool alt, bool shift);

    RfbKeySymListener *m_listener;
    std::array<quint8, 256> m_keyState{};
    std::array<quint8, 256> m_heldKeys{};
    bool m_deadKey = false;
    LogWriter *m_logWriter;
    platform::KeyboardState *m_keyboard;
};

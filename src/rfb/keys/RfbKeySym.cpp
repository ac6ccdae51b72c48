/*
 * Turns key events into RFB key symbols using two 256-entry arrays: m_keyState, indexed by the key
 * as reported and passed to the layout for translation, and m_heldKeys, indexed by the left or
 * right key that resolve picks. Keys found in the virtual-key table are sent as their symbol.
 * Other keys are translated with the current layout, with handling for dead keys, control
 * characters and AltGr. Focus loss releases the modifiers and focus restoration resynchronises
 * them. Every symbol goes out through sendKeySymEvent, which applies the Scroll Lock rule and then
 * calls deliverKeySym.
 */
#include "rfb/keys/RfbKeySym.h"

#include "platform/keyboard/KeyboardLayout.h"
#include "platform/keyboard/SystemKeyboardState.h"
#include "platform/keyboard/VirtualKeys.h"
#include "rfb/keys/KeySymUnicode.h"
#include "rfb/keys/LogWriter.h"
#include "rfb/keys/RfbKeySymListener.h"
#include "rfb/keys/VirtualKeyTable.h"

#include <QVector>

namespace vk = platform::vk;

namespace {

// Both arrays mark a pressed key with this bit, and isHeld tests only this bit; the Caps Lock
// entry of m_keyState holds 1 or 0 instead, as a toggle.
constexpr quint8 kDown = platform::kKeyDownBit;
constexpr quint32 kAltL = 0xFFE9, kAltR = 0xFFEA, kMetaL = 0xFFE7, kMetaR = 0xFFE8;
constexpr quint32 kReturnKeySym = 0xFF0D;

// Held modifiers released around an AltGr character, in this order.
constexpr quint32 kAltGrModifiers[] = {vk::LControl, vk::RControl, vk::LMenu, vk::RMenu};

// Picks the side of a generic modifier from the extended bit, so Control with extended set becomes
// RControl; every other key passes through unchanged.
quint32 resolve(quint32 virtualKey, bool extended)
{
    switch (virtualKey) {
    case vk::Control:
        return extended ? vk::RControl : vk::LControl;
    case vk::Menu:
        return extended ? vk::RMenu : vk::LMenu;
    case vk::Shift:
        return extended ? vk::RShift : vk::LShift;
    default:
        return virtualKey;
    }
}

// UTF-16 units to code points; a surrogate pair becomes one code point.
QVector<quint32> codePoints(const char16_t *buffer, int count)
{
    QVector<quint32> result;
    for (int i = 0; i < count; ++i) {
        const char16_t unit = buffer[i];
        // A surrogate without its partner is kept as its own 16-bit value, so the result has one
        // entry per lone unit or per pair.
        if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(buffer[i + 1])) {
            result.append(QChar::surrogateToUcs4(unit, buffer[i + 1]));
            ++i;
        } else {
            result.append(unit);
        }
    }
    return result;
}

} // namespace

RfbKeySym::RfbKeySym(RfbKeySymListener *listener, LogWriter *logWriter, platform::KeyboardState *keyboard)
    : m_listener(listener),
      m_logWriter(logWriter),
      m_keyboard(keyboard ? keyboard : &platform::SystemKeyboardState::instance())
{
}

RfbKeySym::~RfbKeySym() = default;

bool RfbKeySym::isHeld(quint32 virtualKey) const
{
    // A key past the end of the array counts as not held and is never read.
    return virtualKey < m_heldKeys.size() && (m_heldKeys[virtualKey] & kDown);
}

// With no log writer the arguments are never evaluated, so logging costs one null check.
#define KEYLOG(level, ...)                                                                                             \
    do {                                                                                                               \
        if (m_logWriter)                                                                                               \
            m_logWriter->log(level, __VA_ARGS__);                                                                      \
    } while (false)

int RfbKeySym::translate(quint32 virtualKey, const quint8 *keyState, char16_t *buffer, bool repeatWhenYielding)
{
    platform::KeyboardLayout &layout = m_keyboard->currentLayout();
    int count = layout.toUnicode(virtualKey, 0, keyState, buffer, kBufferSize, 0);
    // A second call gives the key's own characters once a pending dead key
    // has been used up by the first.
    if (repeatWhenYielding && count > 0)
        count = layout.toUnicode(virtualKey, 0, keyState, buffer, kBufferSize, 0);
    // Callers treat a negative count as a dead key and read buffer up to count, so every negative
    // result becomes -1 and a count above the buffer size is cut to it.
    return qBound(-1, count, kBufferSize);
}

void RfbKeySym::processKeyEvent(quint32 virtualKey, quint32 keyData)
{
    KEYLOG(LogWriter::Debug, "processKeyEvent() function called: virtKey = %#4.4x, addKeyData = %#x", virtualKey, keyData);
    const bool down = (keyData & platform::kKeyDataRelease) == 0;
    KEYLOG(LogWriter::Debug, "down = %u", unsigned(down));
    if (virtualKey >= m_keyState.size()) {
        KEYLOG(LogWriter::Error, "Virtual key %#x is out of range, ignored", virtualKey);
        return;
    }

    // These flags are read before this event updates the arrays, so a modifier's own press or
    // release does not count towards itself.
    const bool control = isHeld(vk::LControl) || isHeld(vk::RControl);
    const bool alt = isHeld(vk::LMenu) || isHeld(vk::RMenu);
    const bool shift = isHeld(vk::LShift) || isHeld(vk::RShift);
    const bool caps = m_keyboard->isToggled(vk::Capital);
    KEYLOG(LogWriter::Debug, "ctrl = %u, alt = %u, shift = %u, caps toggled = %u", unsigned(control), unsigned(alt),
           unsigned(shift), unsigned(caps));

    // The layout reads m_keyState by the key as reported, generic Control included; the Caps Lock
    // entry is refreshed on every event from the keyboard's toggle state.
    m_keyState[virtualKey] = down ? kDown : 0;
    m_keyState[vk::Capital] = caps ? 1 : 0;

    const bool extended = (keyData & platform::kKeyDataExtended) != 0;
    const quint32 key = resolve(virtualKey, extended);
    // Held keys are kept per side, so left and right modifiers are told apart.
    m_heldKeys[key] = down ? kDown : 0;

    quint32 keySym = rfbkeys::keySymForVirtualKey(key);
    if (keySym != rfbkeys::kNoKeySym) {
        // Return with the extended bit set is the keypad Enter key.
        if (keySym == kReturnKeySym && extended)
            keySym = rfbkeys::kKeypadEnterKeySym;
        KEYLOG(LogWriter::Debug, "The key has been mapped to the %#4.4x rfb symbol", keySym);
        sendKeySymEvent(keySym, down);
        return;
    }

    char16_t buffer[kBufferSize];
    const int count = translate(key, m_keyState.data(), buffer, true);
    KEYLOG(LogWriter::Debug, "ToUnicodeEx() return %d", count);

    if (count < 0) {
        // Only a press starts the wait for the composed character; the dead key's release changes
        // nothing.
        if (down) {
            KEYLOG(LogWriter::Debug, "Dead key pressed, wait for a char event");
            m_deadKey = true;
        }
        return;
    }

    if (count == 0) {
        KEYLOG(LogWriter::Debug, "Was get a not printable symbol then try get a printable with turned off the ctrl and "
                                 "alt modifiers");
        // This is a copy, so the stored state stays untouched. Both the generic and the sided
        // Control and Alt entries are cleared. Only a result of exactly one code point is sent,
        // for example when Control held with a key yields nothing printable.
        std::array<quint8, 256> withoutControlAlt = m_keyState;
        for (quint32 modifier : {vk::Control, vk::Menu, vk::LControl, vk::RControl, vk::LMenu, vk::RMenu})
            withoutControlAlt[modifier] = 0;
        const int retried = translate(key, withoutControlAlt.data(), buffer, false);
        KEYLOG(LogWriter::Debug, "ToUnicodeEx() without ctrl and alt return %d", retried);
        if (retried > 0) {
            const QVector<quint32> characters = codePoints(buffer, retried);
            if (characters.size() == 1)
                sendKeySymEvent(unicodeToKeySym(characters.first()), down);
        }
        return;
    }

    if (m_deadKey) {
        // One character right after a dead key is what the layout composed
        // from it; it is not sent. The press that used the dead key up ends
        // the wait, so that later keys are sent again.
        const bool oneCharacter = codePoints(buffer, count).size() == 1;
        if (down)
            m_deadKey = false;
        if (oneCharacter)
            return;
    }

    sendText(buffer, count, down, control, alt, shift);
}

void RfbKeySym::sendText(const char16_t *buffer, int count, bool down, bool control, bool alt, bool shift)
{
    // Control and Alt held together are taken as AltGr. Each held Control and Alt key is released
    // before the characters are sent and pressed again after, in the same order. m_heldKeys is not
    // changed, so the same keys are restored.
    const bool altGr = control && alt;
    if (altGr) {
        KEYLOG(LogWriter::Debug, "Release the ctrl and alt modifiers before send the key event(s)");
        for (quint32 modifier : kAltGrModifiers) {
            if (isHeld(modifier))
                sendKeySymEvent(rfbkeys::keySymForVirtualKey(modifier), false);
        }
    }
    for (quint32 character : codePoints(buffer, count)) {
        if (control && !alt && character < 32) {
            // Maps a control character back to a printable one: Ctrl+A gives 1, sent as 97 ('a'),
            // or as 65 ('A') with Shift; 0 becomes 64 ('@'), and 27 to 31 become 91 to 95.
            if (character == 0 || character > 26 || shift) {
                KEYLOG(LogWriter::Debug, "The %u char is a control symbol then it will be increased by 64 to %u",
                       character, character + 64);
                character += 64;
            } else {
                KEYLOG(LogWriter::Debug, "The %u char is a control symbol then it will be increased by 96 to %u",
                       character, character + 96);
                character += 96;
            }
        }
        const quint32 keySym = unicodeToKeySym(character);
        KEYLOG(LogWriter::Debug, "Sending the %#4.4x rfb symbol", keySym);
        sendKeySymEvent(keySym, down);
    }
    if (altGr) {
        KEYLOG(LogWriter::Debug, "Restore the ctrl and alt modifiers after send the key event(s)");
        for (quint32 modifier : kAltGrModifiers) {
            if (isHeld(modifier))
                sendKeySymEvent(rfbkeys::keySymForVirtualKey(modifier), true);
        }
    }
}

void RfbKeySym::processFocusLoss()
{
    KEYLOG(LogWriter::Debug, "Process focus loss in the RfbKeySym class");
    // Each pair is the m_keyState entry to clear and the side-resolved key to release. Control and
    // LControl both release LControl, but the first release clears the held bit, so the second
    // finds nothing and no duplicate release is sent.
    static constexpr std::pair<quint32, quint32> kReleases[] = {
        {vk::Control, vk::LControl}, {vk::RControl, vk::RControl}, {vk::LControl, vk::LControl},
        {vk::Menu, vk::LMenu},       {vk::LMenu, vk::LMenu},       {vk::RMenu, vk::RMenu},
        {vk::Shift, vk::LShift},     {vk::RShift, vk::RShift},     {vk::LShift, vk::LShift},
        {vk::LWin, vk::LWin},        {vk::RWin, vk::RWin},
    };
    for (const auto &release : kReleases) {
        m_keyState[release.first] = 0;
        if (isHeld(release.second)) {
            m_heldKeys[release.second] = 0;
            sendKeySymEvent(rfbkeys::keySymForVirtualKey(release.second), false);
        }
    }
    // A dead key typed before the focus left must not swallow a later key.
    m_deadKey = false;
}

void RfbKeySym::processFocusRestoration()
{
    KEYLOG(LogWriter::Debug, "Process focus restoration in the RfbKeySym class");
    static constexpr quint32 kKeys[] = {vk::Control, vk::RControl, vk::LControl, vk::Menu,  vk::RMenu,
                                        vk::LMenu,   vk::Shift,    vk::RShift,   vk::LShift};
    // Generic keys resolve to their left key, so Control and LControl both set LControl; LControl
    // comes later in the list, so its own state is the one that remains. A symbol is sent only
    // where the held picture and the keyboard disagree.
    for (quint32 key : kKeys) {
        const bool down = m_keyboard->isKeyDown(key);
        m_keyState[key] = down ? kDown : 0;
        const quint32 held = resolve(key, false);
        if (isHeld(held) != down) {
            m_heldKeys[held] = down ? kDown : 0;
            sendKeySymEvent(rfbkeys::keySymForVirtualKey(held), down);
        }
    }
}

void RfbKeySym::sendKeySymEvent(quint32 keySym, bool down)
{
    // With Scroll Lock on, left and right Alt go out as left and right Meta; every path passes
    // through here, focus-loss releases included.
    if (m_keyboard->isToggled(vk::Scroll)) {
        if (keySym == kAltL)
            keySym = kMetaL;
        else if (keySym == kAltR)
            keySym = kMetaR;
    }
    deliverKeySym(keySym, down);
}

void RfbKeySym::deliverKeySym(quint32 keySym, bool down)
{
    // Without a listener the symbol is dropped.
    if (m_listener)
        m_listener->keySymEvent(keySym, down);
}

#undef KEYLOG

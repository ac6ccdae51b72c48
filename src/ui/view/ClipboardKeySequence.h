#pragma once

#include "ui/view/KeySequenceEntry.h"

#include <QString>

namespace platform {
class KeyboardLayout;
}

namespace SkvViewer {

// Turns clipboard text into the key strokes that type it on the US English
// layout. The same layout translates the keys back when they are typed
// (TypingKeyboardState), so the choice of keys and their meaning agree
// whatever layout the local desktop uses.
class ClipboardKeySequence
{
public:
    // Like the cut text, only the first 65536 UTF-16 units are typed.
    static constexpr int kMaxUnits = 65536;

    // The US English layout, made on first use and kept for the process.
    static platform::KeyboardLayout &usLayout();

    // True with the strokes of every character; false (and an empty list)
    // when a character has no key. A line break (CR LF, LF or CR) is one Return.
    static bool build(const QString &text, KeySequence &keys);
    static bool build(const QString &text, const platform::KeyboardLayout &layout, KeySequence &keys);
};

} // namespace SkvViewer

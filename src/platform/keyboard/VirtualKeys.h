#pragma once

#include <QtGlobal>

namespace platform {

// Windows virtual-key codes used by the keyboard layer and its callers.
namespace vk {
constexpr quint32 Cancel = 0x03, Back = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D;
constexpr quint32 Shift = 0x10, Control = 0x11, Menu = 0x12, Pause = 0x13, Capital = 0x14;
constexpr quint32 Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24;
constexpr quint32 Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr quint32 Select = 0x29, Print = 0x2A, Execute = 0x2B, Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E, Help = 0x2F;
constexpr quint32 LWin = 0x5B, RWin = 0x5C, Apps = 0x5D;
constexpr quint32 Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Separator = 0x6C, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F;
constexpr quint32 F1 = 0x70, F24 = 0x87;
constexpr quint32 NumLock = 0x90, Scroll = 0x91;
constexpr quint32 LShift = 0xA0, RShift = 0xA1, LControl = 0xA2, RControl = 0xA3, LMenu = 0xA4, RMenu = 0xA5;
constexpr quint32 Oem1 = 0xBA, OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE, Oem2 = 0xBF, Oem3 = 0xC0;
constexpr quint32 Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE, Oem8 = 0xDF, Oem102 = 0xE2;
} // namespace vk

// Bits of a 256-byte key state and of the VkKeyScan-style shift byte.
constexpr quint8 kKeyDownBit = 0x80;
constexpr quint8 kToggledBit = 0x01;
constexpr int kShiftFlag = 0x1, kControlFlag = 0x2, kAltFlag = 0x4;

// Bits of a Windows key message's key data (the second message parameter).
constexpr quint32 kKeyDataExtended = 1u << 24;
constexpr quint32 kKeyDataAltDown = 1u << 29;
constexpr quint32 kKeyDataPreviousDown = 1u << 30;
constexpr quint32 kKeyDataRelease = 1u << 31;

} // namespace platform

#pragma once

#include <QMetaType>
#include <QtGlobal>

namespace SkvViewer {

// The numbers of the encodings and pseudo-encodings (S32 on the wire); what
// the viewer does with each, and in which order it asks for them, is
// RfbEncodingTable's.
namespace RfbEncoding {
inline constexpr qint32 Tight = 7;
inline constexpr qint32 CopyRect = 1;
inline constexpr qint32 PointerPos = -232;
inline constexpr qint32 LastRect = -224;
inline constexpr qint32 DesktopSize = -223;
inline constexpr qint32 CompressLevel0 = -256; // -256 + level, 0..9
inline constexpr qint32 QualityLevel0 = -32;   // -32 + level, 0..9
} // namespace RfbEncoding

// A pseudo-encoding by its number, as a type of its own (a slot argument of
// the session).
enum class RfbPseudoEncoding : qint32 {};

// First byte of every server message once the handshake is over.
namespace RfbServerMessage {
inline constexpr quint8 FramebufferUpdate = 0;
inline constexpr quint8 SetColourMapEntries = 1;
inline constexpr quint8 Bell = 2;
inline constexpr quint8 ServerCutText = 3;
inline constexpr quint8 DisplaysResult = 7;
inline constexpr quint8 SetViewModeReply = 8;
} // namespace RfbServerMessage

// First byte of the standard client messages; the dialect's own messages
// start with a 4-byte type whose first byte is 0xFC.
namespace RfbClientMessage {
inline constexpr quint8 SetPixelFormat = 0;
inline constexpr quint8 SetEncodings = 2;
inline constexpr quint8 FramebufferUpdateRequest = 3;
inline constexpr quint8 KeyEvent = 4;
inline constexpr quint8 PointerEvent = 5;
inline constexpr quint8 ClientCutText = 6;
inline constexpr quint32 EnumDisplaysRequest = 0xFC000007u;
inline constexpr quint32 SetViewPortToDisplay = 0xFC000008u;
inline constexpr quint32 DisableHostInput = 0xFC000009u;
} // namespace RfbClientMessage

// View modes of SetViewPortToDisplay and SetViewModeReply.
namespace RfbViewMode {
inline constexpr quint32 WholeDesktop = 0;
inline constexpr quint32 FirstDisplay = 1;
inline constexpr quint32 OneDisplay = 4;
} // namespace RfbViewMode

} // namespace SkvViewer

Q_DECLARE_METATYPE(SkvViewer::RfbPseudoEncoding)

#pragma once

#include <QtGlobal>

// Data-channel protocol version: 0 carries raw bytes, 1 wraps every message
// in a packet with a 15-byte header. Registered as the meta-type
// "ProtocolVersion" by the WebRTC helper.
using ProtocolVersion = quint8;

constexpr ProtocolVersion kProtocolRaw = 0;
constexpr ProtocolVersion kProtocolPackets = 1;
constexpr ProtocolVersion kMaxProtocolVersion = 1;

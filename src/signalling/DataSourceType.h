#pragma once

#include <QtGlobal>

// Tag of bytes handed to the data channel: 0 is sent unchanged, 1 is
// framebuffer-protocol data (framed as a type-1 packet under protocol 1).
// Registered as the meta-type "DataSourceType" by the WebRTC helper.
using DataSourceType = quint8;

constexpr DataSourceType kSourceUnchanged = 0;
constexpr DataSourceType kSourceRfbData = 1;

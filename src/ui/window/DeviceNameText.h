#pragma once

#include <QString>

// The device name as the viewer shows and reports it. The controller may
// name the device with any text up to its frame cap, but the window title
// travels to the X server in one request, a label lays out all of its text
// on the main thread, and every telemetry record repeats the name: so the
// name is cut to a bound, between characters as a reader sees them (never
// inside a surrogate pair or before a combining mark), and marked by an
// ellipsis. Control characters go, and so do the explicit direction
// embeddings, overrides and isolates, which would turn around the text
// that follows the name in the title.
class DeviceNameText
{
public:
    // UTF-16 code units, the ellipsis included.
    static constexpr int kMaxLength = 256;

    // Reads no further into `name` than the bound needs.
    static QString shown(const QString &name);
};

#pragma once

// The least a client can do against a paced replay: it reads, and asks for
// the next update as soon as the last byte of the one before has arrived,
// decoding nothing. Its time is what the server's pacing and the loopback
// cost alone, the floor of any client that waits for an update whole before
// asking for the next; libvncclient's time over it bounds the ratio any such
// client can reach.
#include "RecordedSession.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace streambench {

struct ReaderClientResult
{
    bool ok = false;
    std::string error;
    // This thread's CPU seconds from the connection to the last request.
    double cpuSeconds = 0;
};

// Connects to 127.0.0.1:port, answers the handshake of `session`, then asks
// for `updates` updates one by one and for one more after them, and closes.
ReaderClientResult runReaderClient(uint16_t port, const RecordedSession &session, size_t updates,
                                   std::chrono::milliseconds timeout);

} // namespace streambench

#pragma once

// The server-to-client bytes of one RFB session as rfb-test-server --record
// writes them (from the version string on), cut into the parts a replaying
// server needs: the handshake replies and the server messages after
// ServerInit, with the size and kind of every framebuffer update.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace streambench {

// Rectangles by kind: by their encoding (a pixel encoding of the viewer's
// encoding table), Tight's also by the way they are coded, the
// pseudo-encodings' together.
struct RectKinds
{
    std::map<int32_t, uint64_t> byEncoding;
    uint64_t fill = 0, jpeg = 0, palette = 0, gradient = 0, copy = 0; // Tight's
    uint64_t pseudo = 0;

    void add(const RectKinds &o)
    {
        for (const auto &[encoding, count] : o.byEncoding)
            byEncoding[encoding] += count;
        fill += o.fill, jpeg += o.jpeg, palette += o.palette, gradient += o.gradient, copy += o.copy;
        pseudo += o.pseudo;
    }
    // "Tight 12 (jpeg 3, palette 2, gradient 0, copy 1, fill 6), CopyRect 2,
    // pseudo 1": every pixel encoding of the table, in its order.
    std::string describe() const;
};

struct RecordedUpdate
{
    size_t end = 0;       // offset just past the update (and the messages before it)
    int rectangles = 0;   // every rectangle, pseudo ones included
    uint64_t pixels = 0;  // area of the rectangles of pixel encodings
    RectKinds kinds;
};

struct RecordedSession
{
    std::vector<uint8_t> bytes;
    int major = 0;
    int minor = 0;
    // Handshake replies in the order the server sends them; each but the
    // last waits for the client's answer to the one before.
    std::vector<uint8_t> version;        // 12 bytes
    std::vector<uint8_t> security;       // 3.3: the type; 3.7+: the list
    std::vector<uint8_t> securityResult; // 3.8 only
    std::vector<uint8_t> serverInit;
    int width = 0;
    int height = 0;
    std::string desktopName;
    size_t bodyStart = 0; // first server message after ServerInit
    std::vector<RecordedUpdate> updates;
    // Bytes after the last complete message (a session cut off mid-message).
    size_t trailing = 0;
    // Whether some rectangle's pixels travel in the client's byte order
    // (those of Tight, three bytes in this format, and CopyRect, which has
    // none, do not): a client replaying it must ask for that order.
    bool byteOrderMatters = false;

    // Reads and parses the file. Rectangles are cut by the viewer's own
    // decoders (RfbEncodingTable), so a session replays in any encoding the
    // viewer decodes, in the pixel format the engine asks for, which its
    // recordings were made with (32 bits, depth 24, big-endian; Tight's
    // pixels as three bytes). False with the reason in *error.
    bool load(const std::string &path, std::string *error);
    bool parse(std::string *error);

    // The body up to and including update n (1-based), and its totals.
    size_t bodyEnd(size_t n) const { return n == 0 ? bodyStart : updates.at(n - 1).end; }
    uint64_t pixelsUpTo(size_t n) const;
    uint64_t rectanglesUpTo(size_t n) const;
    RectKinds kindsUpTo(size_t n) const;
};

} // namespace streambench

/*
 * Loads a recorded server-to-client RFB byte stream and cuts it into handshake replies and server
 * messages, noting where each framebuffer update ends and what it held. The version, security and
 * ServerInit parts are read with fixed layouts. The messages after ServerInit are then stepped
 * through one at a time with a bounds-checked Reader. Pixel rectangles are measured by the
 * viewer's decoder table inside a Measurer, and other encodings are looked up as pseudo-encodings
 * in the encoding table. Each step returns Ok, Incomplete or Invalid: Incomplete ends parsing and
 * leaves the rest as trailing bytes, while Invalid fails the load.
 */
#include "RecordedSession.h"

#include "rfb/RfbDecoderTable.h"
#include "rfb/RfbEncoding.h"
#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbMessages.h"
#include "rfb/RfbWire.h"
#include "rfb/TightRectLayout.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace streambench {

namespace {

namespace RfbEncoding = SkvViewer::RfbEncoding;
namespace RfbServerMessage = SkvViewer::RfbServerMessage;
using SkvViewer::RfbDecoderTable;
using SkvViewer::RfbEncodingTable;
using SkvViewer::RfbMessages;

constexpr int kRectHeader = RfbMessages::kRectHeaderLength;

// The client format of the recordings, which their replay's clients ask
// for too: 32 bits, depth 24 (Tight's pixels travel as three bytes).
constexpr RfbPixelFormat kClientFormat = defaultPixelFormat;

// A cursor over the recording; every read checks the end.
class Reader
{
public:
    // Holds a reference, so the vector must outlive the Reader and must not be resized while the
    // Reader is used.
    Reader(const std::vector<uint8_t> &bytes, size_t pos)
        : mBytes(bytes)
        , mPos(pos)
    {
    }

    size_t pos() const { return mPos; }
    const uint8_t *here() const { return mBytes.data() + mPos; }
    size_t left() const { return mBytes.size() - mPos; }
    // Compares against the remaining count rather than adding n to mPos, so a huge length read
    // from the file cannot wrap around. mPos never passes the end because only checked reads move
    // it.
    bool has(size_t n) const { return mBytes.size() - mPos >= n; }
    // On failure the position stays where it was.
    bool skip(size_t n)
    {
        if (!has(n))
            return false;
        mPos += n;
        return true;
    }
    bool u8(uint32_t *v)
    {
        if (!has(1))
            return false;
        *v = mBytes[mPos++];
        return true;
    }
    bool u16(uint32_t *v)
    {
        if (!has(2))
            return false;
        *v = readU16BE(here());
        mPos += 2;
        return true;
    }
    bool u32(uint32_t *v)
    {
        if (!has(4))
            return false;
        *v = readU32BE(here());
        mPos += 4;
        return true;
    }

private:
    const std::vector<uint8_t> &mBytes;
    size_t mPos;
};

// Incomplete means the recording ends inside the message. Invalid means the bytes break the
// protocol, and the error text has been set.
enum class Step { Ok, Incomplete, Invalid };

// The viewer's own decoders, as the engine holds them, measure each pixel
// rectangle, so that whatever encoding the viewer decodes replays. They
// measure for the client format alone: a framebuffer of one pixel serves
// them, and the desktop's size is checked here, as the engine's decoder
// table checks it (RfbDecoderTable::accepts). One of the desktop's size,
// allocated and freed while loading, would change where the allocator puts
// the engine's own framebuffer in the benchmark.
class Measurer
{
public:
    // mFrameBuffer is declared before mDecoders, so it is constructed before its address is handed
    // to the table.
    Measurer()
        : mDecoders(&mFrameBuffer)
    {
    }

    // Must run before find. The decoders are created first, then the framebuffer is set to 1x1 and
    // every decoder is initialised for kClientFormat.
    bool start(std::string *error)
    {
        mDecoders.createDecoders();
        if (!mFrameBuffer.reinit(1, 1, kClientFormat) || mDecoders.initAll(kClientFormat)) {
            *error = "the decoders refuse the client format";
            return false;
        }
        return true;
    }
    const RfbDecoderTable::Entry *find(qint32 encoding) const { return mDecoders.find(encoding); }
    // Rows marked Clipped pass whatever their bounds. Any other rectangle must lie inside width x
    // height, which is the session's desktop size at that point.
    static bool accepts(const RfbDecoderTable::Entry &entry, const RfbRect &rect, int width, int height)
    {
        return entry.row->outside == RfbEncodingTable::Outside::Clipped || rect.fitsIn(width, height);
    }

private:
    RfbFrameBuffer mFrameBuffer;
    RfbDecoderTable mDecoders;
};

// How a Tight rectangle is coded, for the benchmark's summary; replaying needs only its length.
void countTightKind(const uint8_t *payload, size_t length, uint32_t w, uint32_t h, RectKinds *k)
{
    SkvViewer::TightRectLayout layout;
    SkvViewer::TightRectLayout::measure(payload, qint64(length), int(w), int(h), kClientFormat.tightPixelBytes(),
                                        &layout);
    switch (layout.kind) {
    case SkvViewer::TightRectLayout::Kind::Fill:
        ++k->fill;
        break;
    case SkvViewer::TightRectLayout::Kind::Jpeg:
        ++k->jpeg;
        break;
    case SkvViewer::TightRectLayout::Kind::Basic:
        // Basic rectangles are told apart by their filter: 1 counts as palette, 2 as gradient, and
        // any other value as copy.
        ++(layout.filter == 1 ? k->palette : layout.filter == 2 ? k->gradient : k->copy);
        break;
    }
}

// The decoder measures over all bytes left in the recording and reports invalid, needs more, or
// the payload length, which is then skipped. Counts change only on Ok. An incomplete update is
// never stored, so partial counts are dropped.
Step pixelRect(Reader &r, const RfbDecoderTable::Entry &entry, const SkvViewer::RfbRectHeader &header,
               RecordedUpdate *u, std::string *error)
{
    const SkvViewer::RfbParseResult result = entry.decoder->measure(r.here(), qint64(r.left()), header.rect);
    if (result.isInvalid()) {
        *error = std::string(entry.row->name) + " rectangle refused: " + result.error;
        return Step::Invalid;
    }
    if (result.needsMore())
        return Step::Incomplete;
    ++u->kinds.byEncoding[header.encoding];
    if (header.encoding == RfbEncoding::Tight)
        countTightKind(r.here(), size_t(result.length), header.rect.width, header.rect.height, &u->kinds);
    // Widened to 64 bits before multiplying, so a 3840x2160 rectangle adds 8294400.
    u->pixels += uint64_t(header.rect.width) * header.rect.height;
    r.skip(size_t(result.length));
    return Step::Ok;
}

// Reads the padding byte and the 16-bit rectangle count that follow the message type, then each
// rectangle header in turn.
Step framebufferUpdate(Reader &r, Measurer &measurer, RecordedSession *s, RecordedUpdate *u, std::string *error)
{
    uint32_t pad, count;
    if (!r.u8(&pad) || !r.u16(&count))
        return Step::Incomplete;
    for (uint32_t i = 0; i < count; ++i) {
        SkvViewer::RfbRectHeader header;
        if (!r.has(kRectHeader))
            return Step::Incomplete;
        RfbMessages::parseRectHeader(r.here(), kRectHeader, header);
        r.skip(kRectHeader);
        ++u->rectangles;
        if (const RfbDecoderTable::Entry *entry = measurer.find(header.encoding)) {
            if (!Measurer::accepts(*entry, header.rect, s->width, s->height)) {
                *error = "rectangle outside the framebuffer";
                return Step::Invalid;
            }
            const Step step = pixelRect(r, *entry, header, u, error);
            if (step != Step::Ok)
                return step;
            // Any pixel rectangle except CopyRect, and except Tight while pixels travel as three
            // bytes, makes the session depend on byte order.
            if (header.encoding != RfbEncoding::CopyRect
                && !(header.encoding == RfbEncoding::Tight && kClientFormat.isThreeBytePixel()))
                s->byteOrderMatters = true;
            continue;
        }
        const RfbEncodingTable::Row *row = RfbEncodingTable::find(header.encoding);
        if (!row || row->kind != RfbEncodingTable::Kind::Pseudo) {
            *error = "encoding " + std::to_string(header.encoding) + " is not replayable";
            return Step::Invalid;
        }
        ++u->kinds.pseudo;
        // Returns at once, so rectangles the count still promises are not read and the update ends
        // here.
        if (row->pseudo == RfbEncodingTable::Pseudo::EndsUpdate)
            return Step::Ok;
        // Resizing changes s->width and s->height, so later rectangles are checked against the new
        // size. Nothing after the pseudo-rectangle's header is skipped.
        if (row->pseudo == RfbEncodingTable::Pseudo::ResizesDesktop) {
            if (header.rect.isEmpty() || header.rect.width > RfbFrameBuffer::kMaxSide
                || header.rect.height > RfbFrameBuffer::kMaxSide) {
                *error = "desktop size " + std::to_string(header.rect.width) + "x"
                    + std::to_string(header.rect.height) + " refused";
                return Step::Invalid;
            }
            s->width = header.rect.width;
            s->height = header.rect.height;
        }
    }
    return Step::Ok;
}

// isUpdate is reset only after the type byte has been read. Other messages are skipped by their
// fixed layouts. For example, SetColourMapEntries has three more header bytes and then a 16-bit
// count of 6-byte entries, so a count of 2 skips 12 bytes.
Step serverMessage(Reader &r, Measurer &measurer, RecordedSession *s, RecordedUpdate *u, bool *isUpdate,
                   std::string *error)
{
    uint32_t type;
    if (!r.u8(&type))
        return Step::Incomplete;
    *isUpdate = false;
    uint32_t a;
    switch (type) {
    case RfbServerMessage::FramebufferUpdate:
        *isUpdate = true;
        return framebufferUpdate(r, measurer, s, u, error);
    case RfbServerMessage::SetColourMapEntries:
        if (!r.skip(3) || !r.u16(&a))
            return Step::Incomplete;
        // Widened to size_t before multiplying, so 65535 entries give 393210 bytes without
        // overflow.
        return r.skip(size_t(a) * 6) ? Step::Ok : Step::Incomplete;
    case RfbServerMessage::Bell:
        return Step::Ok;
    case RfbServerMessage::ServerCutText:
        if (!r.skip(3) || !r.u32(&a))
            return Step::Incomplete;
        return r.skip(a) ? Step::Ok : Step::Incomplete;
    case RfbServerMessage::DisplaysResult:
        if (!r.skip(3) || !r.u32(&a))
            return Step::Incomplete;
        return r.skip(size_t(a) * 8) ? Step::Ok : Step::Incomplete;
    case RfbServerMessage::SetViewModeReply:
        return r.skip(15) ? Step::Ok : Step::Incomplete;
    default:
        *error = "unknown server message type " + std::to_string(type);
        return Step::Invalid;
    }
}

// Requires from <= to <= bytes.size(). Callers pass positions the Reader has already checked.
std::vector<uint8_t> slice(const std::vector<uint8_t> &bytes, size_t from, size_t to)
{
    return std::vector<uint8_t>(bytes.begin() + long(from), bytes.begin() + long(to));
}

} // namespace

// Walks the encoding table in its own order and lists only pixel encodings. An encoding no
// rectangle used still appears, with 0.
std::string RectKinds::describe() const
{
    std::string out;
    for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
        if (row.kind != RfbEncodingTable::Kind::Pixel)
            continue;
        const auto found = byEncoding.find(row.encoding);
        out += std::string(row.name) + " " + std::to_string(found == byEncoding.end() ? 0 : found->second);
        if (row.encoding == RfbEncoding::Tight)
            out += " (jpeg " + std::to_string(jpeg) + ", palette " + std::to_string(palette) + ", gradient "
                + std::to_string(gradient) + ", copy " + std::to_string(copy) + ", fill " + std::to_string(fill) + ")";
        out += ", ";
    }
    return out + "pseudo " + std::to_string(pseudo);
}

// Opening at the end (ate) lets tellg give the file size. The whole file is then read into bytes
// before parsing.
bool RecordedSession::load(const std::string &path, std::string *error)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    bytes.resize(size_t(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()))) {
        *error = "cannot read " + path;
        return false;
    }
    return parse(error);
}

// The version is 12 bytes: "RFB ", then up to three digits, a dot and three digits. sscanf reads
// both numbers.
bool RecordedSession::parse(std::string *error)
{
    Reader r(bytes, 0);
    if (!r.has(12) || std::memcmp(bytes.data(), "RFB ", 4) != 0
        || std::sscanf(reinterpret_cast<const char *>(bytes.data()) + 4, "%3d.%3d", &major, &minor) != 2) {
        *error = "no RFB version string at the start";
        return false;
    }
    if (major != 3 || minor < 3) {
        *error = "only RFB 3.x sessions replay (this one is " + std::to_string(major) + "." + std::to_string(minor)
            + ")";
        return false;
    }
    version = slice(bytes, 0, 12);
    r.skip(12);

    const size_t securityStart = r.pos();
    // Before 3.7 the server states the chosen type as a 32-bit number, and only 1 is accepted.
    // From 3.7 it sends a count byte followed by that many type bytes.
    if (minor < 7) {
        uint32_t type;
        if (!r.u32(&type) || type != 1) {
            *error = "the session did not use the security type None";
            return false;
        }
    } else {
        uint32_t count;
        if (!r.u8(&count) || count == 0 || !r.skip(count)) {
            *error = "no security types in the session";
            return false;
        }
    }
    security = slice(bytes, securityStart, r.pos());
    // Only from 3.8 does a 32-bit security result follow, and it must be 0.
    if (minor >= 8) {
        const size_t at = r.pos();
        uint32_t result;
        if (!r.u32(&result) || result != 0) {
            *error = "the session's security handshake failed";
            return false;
        }
        securityResult = slice(bytes, at, r.pos());
    }

    const size_t initStart = r.pos();
    uint32_t w, h, nameLength;
    // ServerInit: 16-bit width and height, 16 bytes of pixel format (skipped), a 32-bit name
    // length, then the name.
    if (!r.u16(&w) || !r.u16(&h) || !r.skip(16) || !r.u32(&nameLength) || !r.has(nameLength)) {
        *error = "ServerInit incomplete";
        return false;
    }
    desktopName.assign(reinterpret_cast<const char *>(bytes.data()) + r.pos(), nameLength);
    r.skip(nameLength);
    serverInit = slice(bytes, initStart, r.pos());
    width = int(w);
    height = int(h);
    bodyStart = r.pos();

    // A new Measurer is built for each parse. Its start fails the load if the decoders refuse the
    // client format.
    Measurer measurer;
    if (!measurer.start(error))
        return false;
    updates.clear();
    byteOrderMatters = false;
    size_t parsed = r.pos();
    // parsed advances only after a whole message, so trailing counts from the start of an
    // unfinished message. Messages before an update lie below its end, because end is taken after
    // the update itself.
    for (;;) {
        const size_t messageStart = r.pos();
        if (!r.has(1))
            break;
        RecordedUpdate update;
        bool isUpdate = false;
        const Step step = serverMessage(r, measurer, this, &update, &isUpdate, error);
        if (step == Step::Invalid) {
            *error += " at offset " + std::to_string(messageStart);
            return false;
        }
        if (step == Step::Incomplete)
            break;
        parsed = r.pos();
        if (isUpdate) {
            update.end = parsed;
            updates.push_back(update);
        }
    }
    // Counts the bytes left after the last whole message, from the start of an unfinished message
    // to the end of the file.
    trailing = bytes.size() - parsed;
    if (updates.empty()) {
        *error = "no complete framebuffer update in the session";
        return false;
    }
    return true;
}

// n is clamped to the number of updates. n counts from 1 as in bodyEnd, so n = 2 sums the first
// two updates and n = 0 gives 0.
uint64_t RecordedSession::pixelsUpTo(size_t n) const
{
    uint64_t total = 0;
    for (size_t i = 0; i < n && i < updates.size(); ++i)
        total += updates[i].pixels;
    return total;
}

uint64_t RecordedSession::rectanglesUpTo(size_t n) const
{
    uint64_t total = 0;
    for (size_t i = 0; i < n && i < updates.size(); ++i)
        total += uint64_t(updates[i].rectangles);
    return total;
}

RectKinds RecordedSession::kindsUpTo(size_t n) const
{
    RectKinds total;
    for (size_t i = 0; i < n && i < updates.size(); ++i)
        total.add(updates[i].kinds);
    return total;
}

} // namespace streambench

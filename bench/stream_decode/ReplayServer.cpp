/*
 * Implements the loopback replay server and the helpers that name a client's requests. listen()
 * binds a listener on 127.0.0.1. start() runs serve() on a thread, and wait() joins that thread
 * and returns the ServedSession it filled in. serve() accepts one connection and answers the
 * handshake with the recorded replies. It then polls the socket in a loop: parseClientMessages()
 * records the pixel format and encodings and counts requests, while writes move the recorded body
 * up to a limit. That limit covers the whole body at once (flood) or grows by one update per
 * request (paced). describeEncodings() and parseEncodingDescription() turn an encoding list into
 * its text form and back.
 */
#include "ReplayServer.h"

#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbWire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace streambench {

using SkvViewer::RfbEncodingTable;

namespace {

// Clamps the time left to 0..1000 ms, so every poll wakes at least once a second and its caller
// re-checks the deadline; 2500 ms left gives 1000.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, 1000));
}

// Waits for the socket and moves bytes; false on an error, the peer's close
// or the deadline, with the reason in *error.
bool writeAll(int fd, const std::vector<uint8_t> &bytes, Clock::time_point deadline, std::string *error)
{
    size_t done = 0;
    while (done < bytes.size()) {
        if (Clock::now() >= deadline) {
            *error = "handshake timed out";
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        // A poll timeout or interruption just loops; only the deadline check above ends the wait.
        if (poll(&p, 1, msLeft(deadline)) <= 0)
            continue;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            *error = std::string("handshake write failed: ") + std::strerror(errno);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool readExact(int fd, size_t count, std::vector<uint8_t> *out, Clock::time_point deadline, std::string *error)
{
    // The buffer is sized to count up front and filled in place; on failure it holds whatever part
    // arrived, with zeros after it.
    out->assign(count, 0);
    size_t done = 0;
    while (done < count) {
        if (Clock::now() >= deadline) {
            *error = "handshake timed out";
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, msLeft(deadline)) <= 0)
            continue;
        const ssize_t n = ::recv(fd, out->data() + done, count - done, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            *error = n == 0 ? std::string("client closed during the handshake")
                            : std::string("handshake read failed: ") + std::strerror(errno);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Parses whole client messages from the front of the bytes, counting the
// FramebufferUpdateRequests in *requests and the non-incremental ones among
// them in *fullRequests; returns how many bytes they took, or -1 (with
// *error) on a message it does not know.
long parseClientMessages(const uint8_t *p, size_t n, ServedSession *s, int *requests, int *fullRequests,
                         std::string *error)
{
    // Stops at the first incomplete message and returns the bytes before it, so the caller keeps
    // the tail and parses again after the next read. Variable-length messages first need their
    // header bytes to learn their length.
    size_t pos = 0;
    while (pos < n) {
        const uint8_t *m = p + pos;
        const size_t left = n - pos;
        size_t length = 0;
        switch (m[0]) {
        case 0: // SetPixelFormat
            length = 20;
            if (left >= length) {
                const uint8_t *f = m + 4;
                ClientPixelFormat &pf = s->pixelFormat;
                pf.bitsPerPixel = f[0];
                pf.depth = f[1];
                pf.bigEndian = f[2];
                pf.trueColour = f[3];
                pf.redMax = int(readU16BE(f + 4));
                pf.greenMax = int(readU16BE(f + 6));
                pf.blueMax = int(readU16BE(f + 8));
                pf.redShift = f[10];
                pf.greenShift = f[11];
                pf.blueShift = f[12];
                s->pixelFormatSet = true;
            }
            break;
        case 2: // SetEncodings
            if (left < 4)
                return long(pos);
            // The count of encodings is at bytes 2..3, each entry four bytes: seven entries make 4
            // + 28 = 32 bytes. The stored list is replaced only once the whole message is there.
            length = 4 + 4 * size_t(readU16BE(m + 2));
            if (left >= length) {
                s->encodings.clear();
                for (size_t i = 4; i < length; i += 4)
                    s->encodings.push_back(int32_t(readU32BE(m + i)));
            }
            break;
        case 3: // FramebufferUpdateRequest
            length = 10;
            if (left >= length) {
                ++*requests;
                *fullRequests += m[1] == 0;
            }
            break;
        case 4: // KeyEvent
            length = 8;
            break;
        case 5: // PointerEvent
            length = 6;
            break;
        case 6: // ClientCutText
            if (left < 8)
                return long(pos);
            // The text's length is the 32-bit field at bytes 4..7.
            length = 8 + size_t(readU32BE(m + 4));
            break;
        case 150: // EnableContinuousUpdates (never offered, but harmless)
            length = 10;
            break;
        case 248: // ClientFence
            if (left < 9)
                return long(pos);
            // The fence's data length is the single byte at offset 8.
            length = 9 + size_t(m[8]);
            break;
        case 251: // SetDesktopSize
            if (left < 8)
                return long(pos);
            // Byte 6 counts the screens, each 16 bytes.
            length = 8 + 16 * size_t(m[6]);
            break;
        case 0xFC: { // the dialect's messages: a 4-byte type, then a fixed body
            if (left < 4)
                return long(pos);
            // The 4-byte type includes the 0xFC lead byte already matched by the switch.
            const uint32_t type = readU32BE(m);
            if (type == 0xFC000007u || type == 0xFC000009u)
                length = 8;
            else if (type == 0xFC000008u)
                length = 16;
            else {
                char hex[16];
                std::snprintf(hex, sizeof hex, "0x%08x", type);
                *error = std::string("unknown client message ") + hex;
                return -1;
            }
            break;
        }
        default:
            *error = "unknown client message type " + std::to_string(m[0]);
            return -1;
        }
        // Reached for fixed-length messages too: their bytes are taken only when the whole message
        // has arrived.
        if (left < length)
            return long(pos);
        pos += length;
    }
    return long(pos);
}

} // namespace

std::string ClientPixelFormat::describe() const
{
    std::ostringstream out;
    // For example "32 bpp depth 24 little-endian max 255/255/255 shift 16/8/0".
    out << bitsPerPixel << " bpp depth " << depth << (bigEndian ? " big-endian" : " little-endian")
        << (trueColour ? "" : " colour-map") << " max " << redMax << "/" << greenMax << "/" << blueMax << " shift "
        << redShift << "/" << greenShift << "/" << blueShift;
    return out.str();
}

bool ServedSession::hasEncoding(int32_t e) const
{
    return std::find(encodings.begin(), encodings.end(), e) != encodings.end();
}

// Maps -256..-247 to 0..9, so -247 gives 9. The first entry in that range wins.
int ServedSession::compressLevel() const
{
    for (int32_t e : encodings) {
        if (e >= -256 && e <= -247)
            return e + 256;
    }
    return -1;
}

int ServedSession::qualityLevel() const
{
    for (int32_t e : encodings) {
        if (e >= -32 && e <= -23)
            return e + 32;
    }
    return -1;
}

std::vector<std::string> ServedSession::pixelEncodingNames() const
{
    std::vector<std::string> names;
    // Entries the table does not know, and rows of any other kind, are skipped.
    for (int32_t e : encodings) {
        const RfbEncodingTable::Row *row = RfbEncodingTable::find(e);
        if (row && row->kind == RfbEncodingTable::Kind::Pixel)
            names.emplace_back(row->name);
    }
    return names;
}

std::string describeEncodings(const std::vector<int32_t> &encodings)
{
    std::string out;
    for (int32_t e : encodings) {
        if (!out.empty())
            out += ", ";
        // An exact match gives the row's bare name. A level row's own encoding therefore prints
        // without a number, and parsing a bare name adds 0, so the text round-trips.
        if (const RfbEncodingTable::Row *row = RfbEncodingTable::find(e)) {
            out += row->name;
            continue;
        }
        bool level = false;
        // Otherwise the entry is looked up as an offset of 0..9 from a compress- or quality-level
        // row: an encoding 9 above such a row's base prints as that row's name followed by 9.
        for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
            const bool levels
                = row.ask == RfbEncodingTable::Ask::CompressLevel || row.ask == RfbEncodingTable::Ask::QualityLevel;
            if (levels && e >= row.encoding && e <= row.encoding + 9) {
                out += std::string(row.name) + " " + std::to_string(e - row.encoding);
                level = true;
                break;
            }
        }
        if (!level)
            out += "encoding " + std::to_string(e);
    }
    return out.empty() ? std::string("none") : out;
}

std::vector<int32_t> parseEncodingDescription(const std::string &text)
{
    std::vector<int32_t> encodings;
    size_t from = 0;
    // "none" yields an empty list. The text is split on ", ", and the number after the last space
    // is added to the named row's encoding. "encoding N" gives N itself, and names the table does
    // not know are dropped.
    while (from < text.size() && text != "none") {
        size_t to = text.find(", ", from);
        if (to == std::string::npos)
            to = text.size();
        const std::string item = text.substr(from, to - from);
        from = to + 2;
        const size_t space = item.rfind(' ');
        const std::string name = space == std::string::npos ? item : item.substr(0, space);
        const int value = space == std::string::npos ? 0 : std::atoi(item.c_str() + space + 1);
        if (name == "encoding") {
            encodings.push_back(value);
        } else if (const RfbEncodingTable::Row *row = RfbEncodingTable::findByName(QString::fromStdString(name))) {
            encodings.push_back(row->encoding + value);
        }
    }
    return encodings;
}

ReplayServer::ReplayServer(const RecordedSession &session)
    : mSession(session)
{
}

ReplayServer::~ReplayServer()
{
    // The serving thread polls mListener, so it is joined before the listener is closed.
    if (mThread.joinable())
        mThread.join();
    if (mListener >= 0)
        ::close(mListener);
}

bool ReplayServer::listen(std::string *error, uint16_t port)
{
    mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    const int one = 1;
    // SO_REUSEADDR is set only for a fixed port, so that port can be bound again while an earlier
    // connection on it lingers.
    if (mListener >= 0 && port != 0)
        ::setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The calls short-circuit, so errno is that of the first failure. getsockname reads back the
    // port the kernel picked when port is 0.
    if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0
        || ::listen(mListener, 4) < 0 || ::getsockname(mListener, reinterpret_cast<sockaddr *>(&addr), &len) < 0) {
        *error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
        return false;
    }
    mPort = ntohs(addr.sin_port);
    return true;
}

void ReplayServer::start(size_t updates, std::chrono::milliseconds timeout, Pacing pacing)
{
    // A previous session is joined before mResult is reset, because its thread writes mResult.
    // wait() joins in the same way before reading it.
    if (mThread.joinable())
        mThread.join();
    mResult = ServedSession();
    mEnded = false;
    mThread = std::thread(&ReplayServer::serve, this, updates, timeout, pacing);
}

ServedSession ReplayServer::wait()
{
    if (mThread.joinable())
        mThread.join();
    return mResult;
}

void ReplayServer::serve(size_t updates, std::chrono::milliseconds timeout, Pacing pacing)
{
    ServedSession &r = mResult;
    // One deadline covers the whole session: accepting, the handshake and the stream.
    const Clock::time_point deadline = Clock::now() + timeout;

    int fd = -1;
    while (fd < 0) {
        if (Clock::now() >= deadline) {
            r.error = "no client connected";
            return;
        }
        pollfd p{mListener, POLLIN, 0};
        if (poll(&p, 1, msLeft(deadline)) > 0)
            fd = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    }
    // TCP_NODELAY lets a released update's last small segment leave at once instead of waiting for
    // an acknowledgement.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    // Order of steps: send the version, then read the client's 12-byte version and require it to
    // be equal. Send the security reply; from 3.7 on, read the client's one-byte choice, which
    // must be 1. For 3.8, also send the security result. Finally read the one-byte ClientInit and
    // send ServerInit.
    auto handshake = [&]() -> bool {
        std::vector<uint8_t> answer;
        if (!writeAll(fd, mSession.version, deadline, &r.error) || !readExact(fd, 12, &answer, deadline, &r.error))
            return false;
        if (answer != mSession.version) {
            // The first 11 bytes leave out the version string's trailing newline; readExact
            // succeeded, so answer holds all 12.
            r.error = "the client answered another protocol version: "
                + std::string(answer.begin(), answer.begin() + 11);
            return false;
        }
        if (!writeAll(fd, mSession.security, deadline, &r.error))
            return false;
        if (mSession.minor >= 7) {
            if (!readExact(fd, 1, &answer, deadline, &r.error))
                return false;
            if (answer[0] != 1) {
                r.error = "the client chose the security type " + std::to_string(answer[0]) + ", not None";
                return false;
            }
            if (mSession.minor >= 8 && !writeAll(fd, mSession.securityResult, deadline, &r.error))
                return false;
        }
        if (!readExact(fd, 1, &answer, deadline, &r.error)) // ClientInit
            return false;
        return writeAll(fd, mSession.serverInit, deadline, &r.error);
    };

    if (handshake()) {
        const uint8_t *body = mSession.bytes.data() + mSession.bodyStart;
        // The body's bytes from its start to the end of update `updates`.
        const size_t bodyLength = mSession.bodyEnd(updates) - mSession.bodyStart;
        const bool paced = pacing == Pacing::Paced;
        std::vector<uint8_t> in;
        std::vector<uint8_t> chunk(65536);
        size_t sent = 0;
        // What may be written so far: everything (flood) or the body up to
        // the end of the last released update (paced).
        size_t limit = 0;
        size_t released = 0;
        bool streaming = false;
        bool notifyFirst = false;
        bool waiting = false; // paced: a request came while an update was being written
        bool awaiting = false; // paced: the update is written, its request has not come
        Clock::time_point written;
        std::vector<uint8_t> answers; // paced, after the end: empty updates
        size_t answersSent = 0;
        // Paced: a request releases the next update, or ends the session after the last one.
        auto answerRequest = [&] {
            if (released < updates) {
                limit = mSession.bodyEnd(++released) - mSession.bodyStart;
                return;
            }
            r.endRequest = Clock::now();
            r.ended = true;
            mEnded = true;
            if (mOnEnd)
                mOnEnd(r);
        };
        for (;;) {
            if (Clock::now() >= deadline) {
                r.error = !streaming ? "the client asked for no update"
                    : paced && !r.ended ? "the client did not ask for an update after the last one in time"
                                        : "the client did not finish in time";
                break;
            }
            // POLLOUT is asked for only when bytes are pending; a writable socket would otherwise
            // wake the poll at once on every pass.
            const bool toWrite = (streaming && sent < limit) || answersSent < answers.size();
            pollfd p{fd, short(POLLIN | (toWrite ? POLLOUT : 0)), 0};
            if (poll(&p, 1, msLeft(deadline)) <= 0)
                continue;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
                // Paced, the session is complete once the request after the last update has come;
                // flood, once every body byte has been sent.
                const bool complete = paced ? r.ended : streaming && sent == bodyLength;
                if (n == 0) {
                    if (complete)
                        r.ok = true;
                    else
                        r.error = "the client closed the connection before the end of the session";
                    break;
                }
                if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    // A reset after the whole session was read is the client's way to close too.
                    if (complete && errno == ECONNRESET)
                        r.ok = true;
                    else
                        r.error = std::string("read failed: ") + std::strerror(errno);
                    break;
                }
                if (n > 0) {
                    in.insert(in.end(), chunk.begin(), chunk.begin() + n);
                    int requests = 0, fullRequests = 0;
                    const long used =
                        parseClientMessages(in.data(), in.size(), &r, &requests, &fullRequests, &r.error);
                    if (used < 0)
                        break;
                    in.erase(in.begin(), in.begin() + used);
                    r.requests += uint64_t(requests);
                    // Paced, the limit stays 0 here: the first request is answered in the branch
                    // below like any other.
                    if (requests > 0 && !streaming) {
                        r.firstRequest = Clock::now();
                        streaming = true;
                        notifyFirst = true;
                        if (!paced)
                            limit = bodyLength;
                    }
                    if (paced && r.ended) {
                        // The screen has not changed since: a request for all of it gets an empty update.
                        answers.resize(answers.size() + 4 * size_t(fullRequests), 0);
                    } else if (requests > 0 && paced) {
                        // One update answers every request read so far.
                        r.mergedRequests += uint64_t(requests - 1);
                        // While an update is still being written, the request waits for it to
                        // finish. A second batch arriving during that write merges into the
                        // waiting one.
                        if (sent < limit) {
                            r.mergedRequests += waiting ? 1 : 0;
                            waiting = true;
                        } else {
                            if (awaiting) {
                                // The time from the update's last byte to this request is the
                                // client's share.
                                r.clientWait += Clock::now() - written;
                                awaiting = false;
                            }
                            answerRequest();
                        }
                    }
                }
            }
            // Written at once, not a poll later: a released update leaves as a real server's would.
            if (streaming && sent < limit) {
                // The socket is non-blocking, so this may take only part; EAGAIN leaves the rest
                // for a later pass.
                const ssize_t n = ::send(fd, body + sent, limit - sent, MSG_NOSIGNAL);
                if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    r.error = std::string("write failed: ") + std::strerror(errno);
                    break;
                }
                if (n > 0)
                    sent += size_t(n);
                // A request that came during the write is answered as soon as the write completes,
                // and adds nothing to clientWait.
                if (sent == limit && waiting) {
                    waiting = false;
                    answerRequest();
                } else if (sent == limit && paced) {
                    written = Clock::now();
                    awaiting = true;
                }
            }
            // Send errors are ignored here; a closed or failed connection shows up on the read
            // side.
            if (answersSent < answers.size()) {
                const ssize_t n = ::send(fd, answers.data() + answersSent, answers.size() - answersSent, MSG_NOSIGNAL);
                if (n > 0)
                    answersSent += size_t(n);
            }
            // Told once the first update has left, so that the observer's time is not the client's.
            if (notifyFirst) {
                // Placed after the write attempt, so the first update has already been handed to
                // the socket when the observer runs.
                notifyFirst = false;
                if (mOnFirstRequest)
                    mOnFirstRequest(r);
            }
        }
        // Only body bytes are counted, not the handshake or the empty updates.
        r.bytesSent = sent;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace streambench

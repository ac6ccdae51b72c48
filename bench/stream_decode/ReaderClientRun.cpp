/*
 * Acts as the least possible RFB client over loopback. It answers a recorded session's handshake
 * by reading each reply only by its recorded length, then sends full-screen update requests. It
 * counts received bytes against the recorded update ends and decodes nothing. sendAll and
 * readExact retry on EINTR and turn a closed or failed socket into an error message.
 * runReaderClient chains them with && so the first failure skips every later step.
 */
#include "ReaderClientRun.h"

#include "LibvncClientRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace streambench {

namespace {

// Loops because send may take fewer bytes than asked. MSG_NOSIGNAL makes writing to a closed peer
// return an error instead of raising SIGPIPE.
bool sendAll(int fd, const uint8_t *bytes, size_t size, std::string *error)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = std::string("send failed: ") + std::strerror(errno);
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// Reads exactly size bytes into a throw-away buffer. The replay sends the recorded bytes, so their
// content is never checked.
bool readExact(int fd, size_t size, std::string *error)
{
    std::vector<uint8_t> sink(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::recv(fd, sink.data() + done, size - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n == 0 ? std::string("the server closed during the handshake")
                            : std::string("handshake read failed: ") + std::strerror(errno);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

ReaderClientResult runReaderClient(uint16_t port, const RecordedSession &session, size_t updates,
                                   std::chrono::milliseconds timeout)
{
    ReaderClientResult result;
    const double cpuAtStart = threadCpuSeconds();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.error = std::string("socket failed: ") + std::strerror(errno);
        return result;
    }
    // Splits the millisecond time-out for SO_RCVTIMEO, so 2500 ms gives 2 s and 500000 µs. It
    // bounds every recv, in the handshake and in the update loop alike.
    timeval limit{};
    limit.tv_sec = timeout.count() / 1000;
    limit.tv_usec = (timeout.count() % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Sends each ten-byte request at once instead of letting Nagle's algorithm hold it back while
    // earlier data is unacknowledged.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0) {
        result.error = std::string("connect failed: ") + std::strerror(errno);
        ::close(fd);
        return result;
    }

    // The recorded replies are known: only their lengths matter here.
    const uint8_t noSecurity = 1;
    const uint8_t shared = 1;
    bool ok = readExact(fd, session.version.size(), &result.error)
        && sendAll(fd, session.version.data(), session.version.size(), &result.error)
        && readExact(fd, session.security.size(), &result.error);
    // From 3.7 on the client picks security type 1. For 3.3 the server announces the type and the
    // client answers nothing.
    if (ok && session.minor >= 7)
        ok = sendAll(fd, &noSecurity, 1, &result.error) && readExact(fd, session.securityResult.size(), &result.error);
    ok = ok && sendAll(fd, &shared, 1, &result.error) && readExact(fd, session.serverInit.size(), &result.error);

    // FramebufferUpdateRequest: type 3, incremental 1, x and y 0, then width and height
    // big-endian. A 1024x768 desktop gives 4, 0, 3, 0 in the last four bytes.
    uint8_t request[10] = {3, 1, 0, 0, 0, 0};
    request[6] = uint8_t(session.width >> 8);
    request[7] = uint8_t(session.width);
    request[8] = uint8_t(session.height >> 8);
    request[9] = uint8_t(session.height);
    ok = ok && sendAll(fd, request, sizeof request, &result.error);

    std::vector<uint8_t> buffer(256 * 1024);
    size_t received = 0;
    size_t done = 0;
    // received counts body bytes from the first one after ServerInit. Update k is therefore whole
    // once received reaches bodyEnd(k) - bodyStart. Each completed update sends the next request,
    // so one more request follows the last update.
    while (ok && done < updates) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            result.error = n == 0 ? "the server closed after " + std::to_string(done) + " updates"
                                  : std::string("read failed: ") + std::strerror(errno);
            ok = false;
            break;
        }
        received += size_t(n);
        // One update per request: at most one ends in a read.
        while (done < updates && received >= session.bodyEnd(done + 1) - session.bodyStart) {
            ++done;
            ok = sendAll(fd, request, sizeof request, &result.error);
        }
    }
    result.cpuSeconds = threadCpuSeconds() - cpuAtStart;
    result.ok = ok;
    ::close(fd);
    return result;
}

} // namespace streambench

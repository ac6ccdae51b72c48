// rfb-record-proxy: records a session of any RFB server.
//
//   rfb-record-proxy HOST:PORT FILE [--port N]
//
// Listens on 127.0.0.1 (port N, default: a free one), takes one client,
// connects it to the server at HOST:PORT and passes bytes both ways as they
// come, writing the server-to-client bytes to FILE: the same format as
// rfb-test-server --record, which bench/stream_decode and rfb-replay-server
// replay. Nothing is buffered or merged, so the server answers each of the
// client's FramebufferUpdateRequests as it would without the proxy: the
// recording holds one update per request, as a real session had them.
//
// Standard output (one line each, flushed): "listening <port>", "client
// connected", and at the end "recorded <bytes> bytes, <requests> update
// requests". Exit status 0 once either side has closed the session.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: rfb-record-proxy HOST:PORT FILE [--port N]\n");
}

void line(const char *text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool parsePort(const char *text, int *port)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 65535)
        return false;
    *port = int(v);
    return true;
}

int connectTo(const std::string &host, const std::string &port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = list; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) < 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(list);
    return fd;
}

bool writeAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Counts FramebufferUpdateRequests in the client's stream for the closing
// line; it follows the standard client messages and stops counting at the
// first one it does not know (the count is only information).
class RequestCounter
{
public:
    void feed(const char *p, size_t n)
    {
        if (mLost)
            return;
        mBuffer.append(p, n);
        size_t pos = 0;
        for (;;) {
            const size_t left = mBuffer.size() - pos;
            if (left == 0)
                break;
            const auto *m = reinterpret_cast<const unsigned char *>(mBuffer.data() + pos);
            size_t length = 0;
            if (!mHandshakeDone) {
                // Version (12), security type choice (1), ClientInit (1).
                length = mHandshakeStep == 0 ? 12 : 1;
                if (left < length)
                    break;
                if (++mHandshakeStep == 3)
                    mHandshakeDone = true;
                pos += length;
                continue;
            }
            switch (m[0]) {
            case 0: length = 20; break;
            case 2: length = left < 4 ? 0 : 4 + 4 * size_t(m[2] << 8 | m[3]); break;
            case 3: length = 10; break;
            case 4: length = 8; break;
            case 5: length = 6; break;
            case 6: length = left < 8 ? 0 : 8 + size_t(uint32_t(m[4]) << 24 | uint32_t(m[5]) << 16 | uint32_t(m[6]) << 8 | m[7]); break;
            default: mLost = true; return;
            }
            if (length == 0 || left < length)
                break;
            if (m[0] == 3)
                ++requests;
            pos += length;
        }
        mBuffer.erase(0, pos);
    }
    unsigned long requests = 0;

private:
    std::string mBuffer;
    int mHandshakeStep = 0;
    bool mHandshakeDone = false;
    bool mLost = false;
};

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::string target, path;
    int listenPort = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) {
            if (!parsePort(argv[++i], &listenPort)) {
                usage();
                return 2;
            }
        } else if (a.rfind("--", 0) == 0) {
            usage();
            return 2;
        } else if (target.empty()) {
            target = a;
        } else if (path.empty()) {
            path = a;
        } else {
            usage();
            return 2;
        }
    }
    const size_t colon = target.rfind(':');
    if (path.empty() || colon == std::string::npos || colon == 0 || colon + 1 == target.size()) {
        usage();
        return 2;
    }
    const std::string host = target.substr(0, colon), port = target.substr(colon + 1);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(listenPort));
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0
        || ::listen(listener, 1) < 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) < 0) {
        std::fprintf(stderr, "rfb-record-proxy: cannot listen on 127.0.0.1: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("listening %u\n", unsigned(ntohs(addr.sin_port)));
    std::fflush(stdout);

    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    if (client < 0) {
        std::fprintf(stderr, "rfb-record-proxy: accept failed: %s\n", std::strerror(errno));
        return 1;
    }
    const int server = connectTo(host, port);
    if (server < 0) {
        std::fprintf(stderr, "rfb-record-proxy: cannot connect to %s\n", target.c_str());
        ::close(client);
        return 1;
    }
    FILE *record = std::fopen(path.c_str(), "wb");
    if (!record) {
        std::fprintf(stderr, "rfb-record-proxy: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        ::close(client);
        ::close(server);
        return 1;
    }
    // Each side's messages leave at once, as they would without the proxy.
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    line("client connected");

    RequestCounter counter;
    unsigned long long recorded = 0;
    bool failed = false;
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    static char buf[1 << 16];
    for (bool running = true; running;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2 && running; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                running = false;
                break;
            }
            if (i == 1) {
                if (std::fwrite(buf, 1, size_t(n), record) != size_t(n)) {
                    std::fprintf(stderr, "rfb-record-proxy: cannot write %s\n", path.c_str());
                    failed = true;
                    running = false;
                    break;
                }
                recorded += uint64_t(n);
            } else {
                counter.feed(buf, size_t(n));
            }
            if (!writeAll(i == 0 ? server : client, buf, size_t(n)))
                running = false;
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::shutdown(server, SHUT_RDWR);
    ::close(client);
    ::close(server);
    if (std::fclose(record) != 0) {
        std::fprintf(stderr, "rfb-record-proxy: cannot write %s\n", path.c_str());
        failed = true;
    }
    std::printf("recorded %llu bytes, %lu update requests\n", recorded, counter.requests);
    std::fflush(stdout);
    return failed ? 1 : 0;
}

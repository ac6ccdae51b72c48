// rfb-test-server: an RFB server on libvncserver for the viewer's tests.
//
// It listens on 127.0.0.1, serves a fixed 32-bit scene, speaks the dialect's
// extended display messages, prints every input event it receives, and can
// record the server-to-client bytes of the first session to a file.
//
// Standard output (one line each, flushed): "listening <port>", "client
// connected", "client gone", "key down=<0|1> sym=0x<hex>", "pointer mask=<m>
// x=<x> y=<y>", "cuttext len=<n> hex=<bytes>", "enum-displays",
// "set-viewport mode=<m> display=<d> extra=<e>", "disable-input flag=<f>",
// "encodings preferred=<e> copyrect=<0|1> quality=<q> compress=<c>" for each
// SetEncodings (as libvncserver took it), and "ok <command>" once a command
// from standard input has taken effect.
//
// Commands on standard input, one per line:
//   draw [SEED]              redraw the scene
//   scroll DY [X Y W H]      scroll the screen (or the area) up by DY rows (sent as CopyRect)
//   resize W H               new framebuffer size (sent as DesktopSize)
//   dump PATH                write the framebuffer as binary PPM
//   displays SPEC            set the display list ("WxH+X+Y,...")
//   send-displays SPEC       push a DisplaysResult with SPEC ("-" for none)
//   viewmode-reply M D E     push a SetViewModeReply
//   send-raw HEX             push raw bytes to every client
//   send-file PATH           push the bytes of a file to every client, as fast as they are taken
//   hold | release           keep what the server sends (from the first byte of a new client's
//                            handshake on) from reaching the clients, then let it go on: a
//                            server that falls silent, or a handshake held up
//   bell | cuttext TEXT | quit
#include "Scenes.h"

#include <rfb/rfb.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Display
{
    uint16_t width, height, x, y;
};

struct Options
{
    int port = 0;
    int width = 1920;
    int height = 1080;
    unsigned seed = 1;
    scenes::Kind scene = scenes::Kind::Mixed;
    int major = 3;
    int minor = 8;
    std::string displays;
    std::string recordPath;
    std::string eventLogPath;
    bool verbose = false;
    bool stayWithoutStdin = false;
};

rfbScreenInfoPtr gScreen = nullptr;
std::vector<char *> gOldBuffers;
std::vector<Display> gDisplays;
scenes::Kind gScene = scenes::Kind::Mixed;
unsigned gSeed = 1;
FILE *gEventLog = nullptr;
std::mutex gOutMutex;
std::atomic<bool> gRecordTaken{false};
std::string gRecordPath;
std::atomic<bool> gHold{false};

void out(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void out(const char *fmt, ...)
{
    std::lock_guard<std::mutex> lock(gOutMutex);
    va_list args;
    va_start(args, fmt);
    char line[8192];
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (gEventLog) {
        std::fputs(line, gEventLog);
        std::fputc('\n', gEventLog);
        std::fflush(gEventLog);
    }
}

bool parseDisplays(const std::string &spec, std::vector<Display> *list)
{
    list->clear();
    if (spec.empty() || spec == "-")
        return true;
    std::stringstream ss(spec);
    std::string item;
    while (std::getline(ss, item, ',')) {
        unsigned w, h, x, y;
        if (std::sscanf(item.c_str(), "%ux%u+%u+%u", &w, &h, &x, &y) != 4 || w > 65535 || h > 65535 || x > 65535
            || y > 65535)
            return false;
        list->push_back({uint16_t(w), uint16_t(h), uint16_t(x), uint16_t(y)});
    }
    return true;
}

void putU16(std::string &b, uint32_t v)
{
    b.push_back(char(v >> 8));
    b.push_back(char(v));
}

void putU32(std::string &b, uint32_t v)
{
    putU16(b, v >> 16);
    putU16(b, v & 0xFFFF);
}

std::string displaysResult(const std::vector<Display> &list)
{
    std::string b;
    b.push_back(7);
    b.append(3, '\0');
    putU32(b, uint32_t(list.size()));
    for (const Display &d : list) {
        putU16(b, d.width);
        putU16(b, d.height);
        putU16(b, d.x);
        putU16(b, d.y);
    }
    return b;
}

std::string viewModeReply(uint32_t mode, uint32_t display, uint32_t extra)
{
    std::string b;
    b.push_back(8);
    b.append(3, '\0');
    putU32(b, mode);
    putU32(b, display);
    putU32(b, extra);
    return b;
}

void sendTo(rfbClientPtr cl, const std::string &bytes)
{
    if (rfbWriteExact(cl, bytes.data(), int(bytes.size())) < 0)
        rfbCloseClient(cl);
}

void sendToAll(const std::string &bytes)
{
    rfbClientIteratorPtr it = rfbGetClientIterator(gScreen);
    while (rfbClientPtr cl = rfbClientIteratorNext(it)) {
        // Only clients past the handshake take server messages.
        if (cl->state == rfbClientRec::RFB_NORMAL)
            sendTo(cl, bytes);
    }
    rfbReleaseClientIterator(it);
}

uint32_t readU32(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The dialect's client messages start with a 4-byte type whose first byte is 0xFC.
rfbBool handleExtendedMessage(rfbClientPtr cl, void *, const rfbClientToServerMsg *msg)
{
    if (msg->type != 0xFC)
        return FALSE;
    unsigned char rest[3];
    if (rfbReadExact(cl, reinterpret_cast<char *>(rest), 3) <= 0) {
        rfbCloseClient(cl);
        return TRUE;
    }
    const uint32_t type = 0xFCu << 24 | uint32_t(rest[0]) << 16 | uint32_t(rest[1]) << 8 | rest[2];
    unsigned char body[12];
    switch (type) {
    case 0xFC000007:
        if (rfbReadExact(cl, reinterpret_cast<char *>(body), 4) <= 0)
            break;
        out("enum-displays");
        sendTo(cl, displaysResult(gDisplays));
        return TRUE;
    case 0xFC000008: {
        if (rfbReadExact(cl, reinterpret_cast<char *>(body), 12) <= 0)
            break;
        const uint32_t mode = readU32(body), display = readU32(body + 4), extra = readU32(body + 8);
        out("set-viewport mode=%u display=%u extra=%u", mode, display, extra);
        sendTo(cl, viewModeReply(mode, display, 0));
        return TRUE;
    }
    case 0xFC000009:
        if (rfbReadExact(cl, reinterpret_cast<char *>(body), 4) <= 0)
            break;
        out("disable-input flag=%u", readU32(body));
        return TRUE;
    default:
        out("error unknown-extended-message 0x%08x", type);
        break;
    }
    rfbCloseClient(cl);
    return TRUE;
}

rfbBool extensionNewClient(rfbClientPtr, void **data)
{
    *data = nullptr;
    return TRUE;
}

rfbProtocolExtension gExtension = {extensionNewClient, nullptr, nullptr, nullptr, handleExtendedMessage,
                                   nullptr,            nullptr, nullptr, nullptr};

void onKey(rfbBool down, rfbKeySym sym, rfbClientPtr)
{
    out("key down=%d sym=0x%x", down ? 1 : 0, unsigned(sym));
}

void onPointer(int mask, int x, int y, rfbClientPtr cl)
{
    out("pointer mask=%d x=%d y=%d", mask, x, y);
    rfbDefaultPtrAddEvent(mask, x, y, cl);
}

void onCutText(char *str, int len, rfbClientPtr)
{
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < len; ++i) {
        hex.push_back(digits[(unsigned char)str[i] >> 4]);
        hex.push_back(digits[(unsigned char)str[i] & 15]);
    }
    out("cuttext len=%d hex=%s", len, hex.c_str());
}

// SetEncodings messages of a client already reported.
struct ClientData
{
    uint32_t encodingsSeen = 0;
};

void onClientGone(rfbClientPtr cl)
{
    delete static_cast<ClientData *>(cl->clientData);
    cl->clientData = nullptr;
    out("client gone");
}

// libvncserver has no hook for SetEncodings: its message count and what it
// made of the list are read after each round of message handling.
void reportEncodings()
{
    rfbClientIteratorPtr it = rfbGetClientIterator(gScreen);
    while (rfbClientPtr cl = rfbClientIteratorNext(it)) {
        auto *data = static_cast<ClientData *>(cl->clientData);
        if (!data)
            continue;
        const uint32_t count = uint32_t(rfbStatGetMessageCountRcvd(cl, rfbSetEncodings));
        for (; data->encodingsSeen < count; ++data->encodingsSeen)
            out("encodings preferred=%d copyrect=%d quality=%d compress=%d", cl->preferredEncoding,
                cl->useCopyRect ? 1 : 0, cl->tightQualityLevel, cl->tightCompressLevel);
    }
    rfbReleaseClientIterator(it);
}

rfbNewClientAction onNewClient(rfbClientPtr cl)
{
    cl->clientData = new ClientData;
    cl->clientGoneHook = onClientGone;
    out("client connected");
    return RFB_CLIENT_ACCEPT;
}

char *newBuffer(int width, int height)
{
    return static_cast<char *>(std::calloc(size_t(width) * size_t(height), 4));
}

void redraw()
{
    scenes::draw(gScene, reinterpret_cast<uint8_t *>(gScreen->frameBuffer), gScreen->width, gScreen->height, gSeed);
    rfbMarkRectAsModified(gScreen, 0, 0, gScreen->width, gScreen->height);
}

void resize(int width, int height)
{
    char *buffer = newBuffer(width, height);
    if (!buffer) {
        out("error resize");
        return;
    }
    // libvncserver may still read the old buffer until the switch: free it at exit.
    gOldBuffers.push_back(gScreen->frameBuffer);
    scenes::draw(gScene, reinterpret_cast<uint8_t *>(buffer), width, height, gSeed);
    rfbNewFramebuffer(gScreen, buffer, width, height, 8, 3, 4);
    rfbMarkRectAsModified(gScreen, 0, 0, width, height);
}

// Scrolls the area x, y, w, h (inside the screen) up by dy rows.
void scroll(int dy, int x, int y, int w, int h)
{
    if (dy <= 0 || dy >= h)
        return;
    // Destination rows [y, y + h - dy) take the rows dy lower.
    rfbDoCopyRect(gScreen, x, y, x + w, y + h - dy, 0, -dy);
    scenes::drawTextRows(reinterpret_cast<uint8_t *>(gScreen->frameBuffer), gScreen->width, x, x + w, y + h - dy,
                         y + h, ++gSeed);
    rfbMarkRectAsModified(gScreen, x, y + h - dy, x + w, y + h);
}

bool dump(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", gScreen->width, gScreen->height);
    std::vector<unsigned char> row(size_t(gScreen->width) * 3);
    for (int y = 0; y < gScreen->height; ++y) {
        const unsigned char *p =
            reinterpret_cast<const unsigned char *>(gScreen->frameBuffer) + size_t(y) * gScreen->paddedWidthInBytes;
        for (int x = 0; x < gScreen->width; ++x) {
            row[size_t(x) * 3] = p[x * 4];
            row[size_t(x) * 3 + 1] = p[x * 4 + 1];
            row[size_t(x) * 3 + 2] = p[x * 4 + 2];
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

bool fromHex(const std::string &hex, std::string *bytes)
{
    if (hex.size() % 2)
        return false;
    bytes->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        char *end = nullptr;
        const long v = std::strtol(pair, &end, 16);
        if (*end)
            return false;
        bytes->push_back(char(v));
    }
    return true;
}

bool readFile(const std::string &path, std::string *bytes)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes->clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes->append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Returns false on "quit".
bool command(const std::string &line)
{
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd.empty())
        return true;
    if (cmd == "quit") {
        out("ok quit");
        return false;
    }
    bool ok = true;
    if (cmd == "draw") {
        unsigned seed;
        if (in >> seed)
            gSeed = seed;
        else
            ++gSeed;
        redraw();
    } else if (cmd == "scroll") {
        int dy = 0, x = 0, y = 0, w = gScreen->width, h = gScreen->height;
        ok = bool(in >> dy);
        if (ok && in >> x)
            ok = bool(in >> y >> w >> h);
        ok = ok && x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= gScreen->width && y + h <= gScreen->height
            && dy > 0 && dy < h;
        if (ok)
            scroll(dy, x, y, w, h);
    } else if (cmd == "resize") {
        int w = 0, h = 0;
        ok = bool(in >> w >> h) && w > 0 && h > 0 && w <= 16384 && h <= 16384;
        if (ok)
            resize(w, h);
    } else if (cmd == "dump") {
        std::string path;
        ok = bool(in >> path) && dump(path);
    } else if (cmd == "displays") {
        std::string spec;
        in >> spec;
        ok = parseDisplays(spec, &gDisplays);
    } else if (cmd == "send-displays") {
        std::string spec;
        in >> spec;
        std::vector<Display> list;
        ok = parseDisplays(spec, &list);
        if (ok)
            sendToAll(displaysResult(list));
    } else if (cmd == "viewmode-reply") {
        uint32_t m = 0, d = 0, e = 0;
        ok = bool(in >> m >> d >> e);
        if (ok)
            sendToAll(viewModeReply(m, d, e));
    } else if (cmd == "send-raw") {
        std::string hex, bytes;
        in >> hex;
        ok = fromHex(hex, &bytes);
        if (ok)
            sendToAll(bytes);
    } else if (cmd == "send-file") {
        std::string path, bytes;
        ok = bool(in >> path) && readFile(path, &bytes);
        if (ok)
            sendToAll(bytes);
    } else if (cmd == "hold") {
        gHold = true;
    } else if (cmd == "release") {
        gHold = false;
    } else if (cmd == "bell") {
        rfbSendBell(gScreen);
    } else if (cmd == "cuttext") {
        std::string text;
        std::getline(in, text);
        if (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        rfbSendServerCutText(gScreen, text.data(), int(text.size()));
    } else {
        ok = false;
    }
    if (ok)
        out("ok %s", cmd.c_str());
    else
        out("error %s", line.c_str());
    return true;
}

// Moves bytes between the viewer's TCP connection and libvncserver's end of a
// socket pair, keeping a copy of what the server sends when asked to.
bool writeAll(int fd, const char *bytes, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t w = write(fd, bytes + done, size - done);
        if (w <= 0)
            return false;
        done += size_t(w);
    }
    return true;
}

void pump(int tcp, int pair, FILE *record)
{
    pollfd fds[2] = {{tcp, POLLIN, 0}, {pair, POLLIN, 0}};
    char buf[65536];
    // The server's bytes kept back by "hold", in order.
    std::string held;
    bool running = true;
    while (running) {
        if (!held.empty() && !gHold) {
            running = writeAll(tcp, held.data(), held.size());
            held.clear();
            if (!running)
                break;
        }
        // While bytes are held, "release" is looked for now and then.
        if (poll(fds, 2, held.empty() ? -1 : 10) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2 && running; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                running = false;
                break;
            }
            if (i == 1 && (gHold || !held.empty()))
                held.append(buf, size_t(n));
            else
                running = writeAll(i == 0 ? pair : tcp, buf, size_t(n));
            if (i == 1 && record) {
                std::fwrite(buf, 1, size_t(n), record);
                std::fflush(record);
            }
        }
    }
    shutdown(tcp, SHUT_RDWR);
    shutdown(pair, SHUT_RDWR);
    close(tcp);
    close(pair);
    if (record)
        std::fclose(record);
}

void acceptClient(int listener)
{
    const int tcp = accept(listener, nullptr, nullptr);
    if (tcp < 0)
        return;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) < 0) {
        close(tcp);
        return;
    }
    FILE *record = nullptr;
    if (!gRecordPath.empty() && !gRecordTaken.exchange(true))
        record = std::fopen(gRecordPath.c_str(), "wb");
    std::thread(pump, tcp, pair[0], record).detach();
    rfbNewClient(gScreen, pair[1]);
}

void usage()
{
    std::fprintf(stderr,
                 "usage: rfb-test-server [--port N] [--scene flat|text|photo|mixed] [--size WxH] [--seed N]\n"
                 "                       [--version MAJOR.MINOR] [--extended] [--displays WxH+X+Y,...]\n"
                 "                       [--record FILE] [--event-log FILE] [--verbose] [--stay]\n"
                 "Ends when standard input closes, unless --stay is given.\n");
}

bool parseArgs(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string *v) {
            if (i + 1 >= argc)
                return false;
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--extended") {
            o->major = 103;
            o->minor = 8;
        } else if (a == "--verbose") {
            o->verbose = true;
        } else if (a == "--stay") {
            o->stayWithoutStdin = true;
        } else if (!next(&v)) {
            return false;
        } else if (a == "--port") {
            o->port = std::atoi(v.c_str());
        } else if (a == "--scene") {
            if (!scenes::parseKind(v, &o->scene))
                return false;
        } else if (a == "--size") {
            if (std::sscanf(v.c_str(), "%dx%d", &o->width, &o->height) != 2 || o->width < 1 || o->height < 1)
                return false;
        } else if (a == "--seed") {
            o->seed = unsigned(std::strtoul(v.c_str(), nullptr, 10));
        } else if (a == "--version") {
            if (std::sscanf(v.c_str(), "%d.%d", &o->major, &o->minor) != 2)
                return false;
        } else if (a == "--displays") {
            o->displays = v;
        } else if (a == "--record") {
            o->recordPath = v;
        } else if (a == "--event-log") {
            o->eventLogPath = v;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parseArgs(argc, argv, &o)) {
        usage();
        return 2;
    }
    if (o.displays.empty())
        o.displays = std::to_string(o.width) + "x" + std::to_string(o.height) + "+0+0";
    if (!parseDisplays(o.displays, &gDisplays)) {
        std::fprintf(stderr, "bad --displays\n");
        return 2;
    }
    if (!o.eventLogPath.empty() && !(gEventLog = std::fopen(o.eventLogPath.c_str(), "a"))) {
        std::fprintf(stderr, "cannot open %s\n", o.eventLogPath.c_str());
        return 2;
    }
    gRecordPath = o.recordPath;
    gScene = o.scene;
    gSeed = o.seed;
    rfbLogEnable(o.verbose ? 1 : 0);

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(o.port));
    socklen_t len = sizeof addr;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0 || listen(listener, 8) < 0
        || getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) < 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d: %s\n", o.port, std::strerror(errno));
        return 1;
    }

    int fakeArgc = 1;
    gScreen = rfbGetScreen(&fakeArgc, argv, o.width, o.height, 8, 3, 4);
    if (!gScreen)
        return 1;
    gScreen->frameBuffer = newBuffer(o.width, o.height);
    gScreen->desktopName = "rfb-test-server";
    gScreen->protocolMajorVersion = o.major;
    gScreen->protocolMinorVersion = o.minor;
    // Clients come in through our own listener (see pump); libvncserver listens nowhere.
    gScreen->autoPort = FALSE;
    gScreen->port = 0;
    gScreen->ipv6port = 0;
    gScreen->httpPort = 0;
    gScreen->httpDir = nullptr;
    gScreen->kbdAddEvent = onKey;
    gScreen->ptrAddEvent = onPointer;
    gScreen->setXCutText = onCutText;
    gScreen->newClientHook = onNewClient;
    gScreen->alwaysShared = TRUE;
    // A fully transparent cursor: clients see exactly the framebuffer (and its dump).
    static char cursorShape[] = " ";
    static char cursorMask[] = " ";
    gScreen->cursor = rfbMakeXCursor(1, 1, cursorShape, cursorMask);
    rfbRegisterProtocolExtension(&gExtension);
    rfbInitServer(gScreen);
    scenes::draw(gScene, reinterpret_cast<uint8_t *>(gScreen->frameBuffer), o.width, o.height, gSeed);

    out("listening %d", int(ntohs(addr.sin_port)));

    std::string pending;
    bool running = true;
    bool stdinOpen = true;
    while (running) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {STDIN_FILENO, short(stdinOpen ? POLLIN : 0), 0}};
        if (poll(fds, 2, 0) > 0) {
            if (fds[0].revents & POLLIN)
                acceptClient(listener);
            if (fds[1].revents & (POLLIN | POLLHUP)) {
                char buf[4096];
                const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
                if (n <= 0) {
                    // The driving test has gone: end with it unless told to stay.
                    stdinOpen = false;
                    running = o.stayWithoutStdin;
                } else {
                    pending.append(buf, size_t(n));
                    size_t eol;
                    while (running && (eol = pending.find('\n')) != std::string::npos) {
                        running = command(pending.substr(0, eol));
                        pending.erase(0, eol + 1);
                    }
                }
            }
        }
        rfbProcessEvents(gScreen, 5000);
        reportEncodings();
    }
    rfbShutdownServer(gScreen, TRUE);
    close(listener);
    return 0;
}

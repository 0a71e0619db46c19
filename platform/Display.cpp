// The display check of POSIX systems: the platform Qt is told to use, or a connection to the X server.
#include "platform/Display.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// Platforms that draw without a display server.
constexpr const char* kHeadlessPlatforms[] = {"offscreen", "minimal", "vnc", "eglfs", "linuxfb"};
// An X server with display number n listens on TCP port 6000 + n, so "host:2" is tried on port
// 6002.
constexpr int kX11TcpPortBase = 6000;
// Each connection attempt, local or to one resolved address, may wait this long.
constexpr int kConnectTimeoutMs = 3000;

// Compares only the prefix's length, so "offscreen:size=800x600" matches "offscreen"; a shorter
// text compares unequal.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Connects without waiting longer than the time-out; true when the peer accepted.
bool ConnectsWithin(int fd, const sockaddr* address, socklen_t length) {
    // Non-blocking mode makes connect return at once; the caller closes the descriptor, so the
    // flags are never restored.
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    if (connect(fd, address, length) == 0)
        return true;
    // EINPROGRESS means the connection is still pending; any other error counts as a refusal.
    if (errno != EINPROGRESS)
        return false;
    pollfd waiting{fd, POLLOUT, 0};
    // poll gives 1 when the socket becomes writable in time, 0 on time-out and -1 on error.
    if (poll(&waiting, 1, kConnectTimeoutMs) != 1)
        return false;
    int error = 0;
    socklen_t size = sizeof(error);
    // Writability alone does not mean success; SO_ERROR holds the connect's real result.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// A local X server listens on /tmp/.X11-unix/X<n>, and usually on the abstract name of that path too.
bool LocalXServerAnswers(const std::string& number) {
    std::string path = "/tmp/.X11-unix/X" + number;
    // The path in the file system first, then the abstract name.
    for (bool abstract : {false, true}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // An abstract name starts with a zero byte, already there because the address was
        // zero-initialised.
        size_t offset = abstract ? 1 : 0;
        if (path.size() + offset >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        // A file-system path counts its terminating zero and an abstract name does not: for "0"
        // the 17-byte path gives offset + 18 and offset + 18 as well.
        auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                             (abstract ? 0 : 1));
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        bool answered = ConnectsWithin(fd, reinterpret_cast<const sockaddr*>(&address), length);
        close(fd);
        if (answered)
            return true;
    }
    return false;
}

bool RemoteXServerAnswers(const std::string& host, int number) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string port = std::to_string(kX11TcpPortBase + number);
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    bool answered = false;
    // A host may resolve to several addresses; each is tried until one accepts.
    for (addrinfo* entry = found; entry && !answered; entry = entry->ai_next) {
        int fd = socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
        if (fd < 0)
            continue;
        answered = ConnectsWithin(fd, entry->ai_addr, entry->ai_addrlen);
        close(fd);
    }
    freeaddrinfo(found);
    return answered;
}

// "" when the X display named "[host]:number[.screen]" accepts a connection.
std::string XDisplayUnavailableReason(const std::string& display) {
    // The last colon, so a host such as "::1" in "::1:0" keeps its own colons.
    size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return "the display name \"" + display + "\" is not of the form host:number";
    std::string host = display.substr(0, colon);
    std::string number = display.substr(colon + 1);
    // Drops the screen part: "1.0" becomes "1".
    number = number.substr(0, number.find('.'));
    // At most five digits, so the stoi below cannot overflow.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5)
        return "the display name \"" + display + "\" is not of the form host:number";
    // An empty host or "unix" means the local socket, as in ":0".
    bool answers = (host.empty() || host == "unix") ? LocalXServerAnswers(number)
                                                    : RemoteXServerAnswers(host, std::stoi(number));
    return answers ? std::string() : "the X display \"" + display + "\" does not accept a connection";
}

} // namespace

std::string DisplayUnavailableReason(const EnvironmentLookup& env) {
    const char* platform = env("QT_QPA_PLATFORM");
    // Any other platform, or an unset one, falls through to the X display check.
    if (platform && *platform) {
        for (const char* headless : kHeadlessPlatforms)
            if (StartsWith(platform, headless))
                return std::string();
    }
    const char* display = env("DISPLAY");
    // Unset and empty are both treated as no display.
    if (!display || !*display)
        return "no display is available (DISPLAY is not set)";
    return XDisplayUnavailableReason(display);
}

} // namespace platform

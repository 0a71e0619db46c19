/*
 * Checks that DisplayUnavailableReason gives an empty reason when a window can be shown, and
 * otherwise a message saying why. It reads the environment only through the lookup function it is
 * given. A fake X server on the loopback makes one DISPLAY value reachable.
 */
#include "platform/Display.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening TCP socket on the loopback whose port stands for X display port - 6000.
class FakeXServer {
public:
    FakeXServer() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Tries ports 6100 to 6199 until one binds and listens, which gives displays 100 to 199.
        // m_display stays -1 when none does.
        for (int port = 6100; port < 6200 && m_display < 0; ++port) {
            address.sin_port = htons(static_cast<uint16_t>(port));
            if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                listen(m_fd, 4) == 0)
                m_display = port - 6000;
        }
    }
    ~FakeXServer() { close(m_fd); }
    int Display() const { return m_display; }

private:
    int m_fd;
    int m_display = -1;
};

TEST(DisplayCheck, SaysWhyNoWindowCanBeShown) {
    FakeXServer server;
    ASSERT_GE(server.Display(), 0);
    const std::string listening = "localhost:" + std::to_string(server.Display()) + ".0";
    struct Case {
        std::map<std::string, std::string> env;
        bool available;
        const char* reasonPart;
    };
    const Case cases[] = {
        {{}, false, "DISPLAY is not set"},
        {{{"DISPLAY", ""}}, false, "DISPLAY is not set"},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, true, ""},
        {{{"QT_QPA_PLATFORM", "xcb"}}, false, "DISPLAY is not set"},
        {{{"DISPLAY", "nonsense"}}, false, "not of the form"},
        {{{"DISPLAY", ":x"}}, false, "not of the form"},
        {{{"DISPLAY", ":9876"}}, false, "does not accept a connection"},
        {{{"DISPLAY", listening}}, true, ""},
    };
    for (const Case& c : cases) {
        // The lambda stands in for getenv: an unset name gives nullptr, so a set but empty DISPLAY
        // is told apart from a missing one.
        std::string reason = platform::DisplayUnavailableReason([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(reason.empty(), c.available) << reason;
        // For the available cases reasonPart is empty, and find locates an empty string at 0, so
        // the check passes.
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    }
}

} // namespace

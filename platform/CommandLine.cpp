/*
 * The Linux forms of the command-line helpers: no system command line is kept, and text and
 * arguments pass through unchanged.
 */
#include "platform/CommandLine.h"

namespace platform {

std::optional<std::string> SystemCommandLine() {
    return std::nullopt;
}

std::string PrepareCommandLine(const std::string& commandLine) {
    return commandLine;
}

std::string CommandLineFileName(const std::string& text) {
    return text;
}

std::vector<std::string> Utf8Arguments(int argc, const char* const* argv) {
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace platform

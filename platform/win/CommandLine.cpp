/*
 * Reads the Windows command line as UTF-8 and prepares it for parsing. Every copy of the
 * executable's own path is removed, and each slash turns into a dash. Argument lists come from the
 * wide command line, not from argv.
 */
#include "platform/CommandLine.h"

#include "platform/win/ModuleFileName.h"
#include "platform/win/WideText.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

namespace {
std::string ExecutablePath() {
    return win::ModuleFileName(nullptr);
}
} // namespace

std::optional<std::string> SystemCommandLine() {
    return win::Narrow(GetCommandLineW());
}

std::string PrepareCommandLine(const std::string& commandLine) {
    std::string line = commandLine;
    std::string executable = ExecutablePath();
    if (!executable.empty()) {
        // After an erase the next search starts at the same position, so back-to-back copies of
        // the path are removed too.
        for (size_t pos = line.find(executable); pos != std::string::npos; pos = line.find(executable, pos))
            line.erase(pos, executable.size());
    }
    // Each slash becomes a dash, so "/v" reads as "-v".
    for (char& c : line)
        if (c == '/')
            c = '-';
    return line;
}

std::string CommandLineFileName(const std::string& text) {
    std::string name;
    // Drops every quote wherever it stands, then trailing spaces: "a b.ini" in quotes followed by
    // a space gives a b.ini.
    for (char c : text)
        if (c != '"')
            name += c;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::vector<std::string> Utf8Arguments(int argc, const char* const* argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(win::Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

} // namespace platform

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The process's command line as the system keeps it, where it keeps one (Windows); nullopt where the
// tool rebuilds it from its arguments instead (Linux).
std::optional<std::string> SystemCommandLine();

// The command line as the option grammar reads it. On Windows every occurrence of the executable's
// full path is removed and every '/' becomes '-' (so /w is -w, and C:/img/a.bin arrives as
// C:-img-a.bin). On Linux '/' separates folders and the line stays as it is.
std::string PrepareCommandLine(const std::string& commandLine);

// The file name an option's text stands for. On Windows, where a name cannot hold '"' and cannot end
// in blanks, the quotes a command line puts around a name with blanks are taken out and trailing
// blanks dropped, as the system would drop them ("q b.bin" is q b.bin). On Linux the shell has taken
// the quotes already, and the text is the name as it is.
std::string CommandLineFileName(const std::string& text);

// The program's arguments in UTF-8, the program's name first: argv itself on Linux; on Windows the
// wide command line split the system's way, since argv holds them in the ANSI code page.
std::vector<std::string> Utf8Arguments(int argc, const char* const* argv);

} // namespace platform

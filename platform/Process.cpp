/*
 * Starts a program with posix_spawn and waits for it, and sets process-wide signal and exit
 * behaviour on POSIX systems. Standard streams need no binary mode here, so
 * UseBinaryStandardStreams does nothing.
 */
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // Only an interruption by a signal repeats the wait; the child's exit status is never looked
    // at.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

void TreatFileSizeLimitAsWriteFailure() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void UseBinaryStandardStreams() {}

void EndProcessNow(int status) {
    _exit(status);
}

} // namespace platform

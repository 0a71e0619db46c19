#pragma once

// Runs a step of a test as an unprivileged user. Root may write every file, so a test of what a user
// may not do runs the step in a child process that dropped its privileges (to "nobody" when the tests
// run as root, as the current user otherwise).

#include <functional>
#include <grp.h>
#include <optional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// The answer of `step` in a child that is not root, or nullopt when the privileges could not be
// dropped.
inline std::optional<bool> RunAsUser(const std::function<bool()>& step) {
    constexpr int kCannotDrop = 77;
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0))
            _exit(kCannotDrop);
        _exit(step() ? 1 : 0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == kCannotDrop)
        return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

} // namespace testsupport

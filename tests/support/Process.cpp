/*
 * POSIX versions of the process helpers. RunProgram builds argv and an environment list. It spawns
 * the program with standard input from a file and standard output and error written to files in a
 * temporary folder, waits for the child, then reads both files back. The other helpers are thin
 * wrappers over setenv, unsetenv, the gettid system call and symbolic links. The Windows-only
 * queries just return fixed answers.
 */
#include "tests/support/Process.h"

#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

// This process's environment as "NAME=value" entries, changed as `options` says.
std::vector<std::string> ChildEnvironment(const RunOptions& options) {
    // A name counts as taken over when it appears in removeEnvironment or as the name of a
    // setEnvironment pair. The comparison is exact and case-sensitive.
    auto replacedOrRemoved = [&options](const std::string& name) {
        return std::find(options.removeEnvironment.begin(), options.removeEnvironment.end(), name) !=
                   options.removeEnvironment.end() ||
               std::any_of(options.setEnvironment.begin(), options.setEnvironment.end(),
                           [&name](const auto& variable) { return variable.first == name; });
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        // The name is the text before the first '=', so "PATH=/bin" gives "PATH". An entry with no
        // '=' uses its whole text.
        if (!replacedOrRemoved(text.substr(0, text.find('='))))
            environment.push_back(text);
    }
    // Set variables follow the inherited ones. A name listed twice in setEnvironment appears
    // twice.
    for (const auto& [name, value] : options.setEnvironment)
        environment.push_back(name + "=" + value);
    return environment;
}

// The pointers point into the strings of `words`, so `words` must outlive every use of the result
// and stay unchanged. The final nullptr ends the list as argv and envp require.
std::vector<char*> NullTerminated(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
    // The output goes to files of a folder of this run: no pipe can fill up while nobody reads it.
    TempDir capture;
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    // `words` and `environment` stay alive until posix_spawn has copied them, because argv and
    // envp only point into them.
    std::vector<char*> argv = NullTerminated(words);
    std::vector<std::string> environment = ChildEnvironment(options);
    std::vector<char*> envp = NullTerminated(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // An empty inputFile means the child reads from the null device and sees end of input at once.
    const std::string input = options.inputFile.empty() ? "/dev/null" : options.inputFile;
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, capture.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, capture.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    // posix_spawn returns an error number rather than -1. On failure the result keeps status -1
    // and empty output.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (spawned != 0)
        return result;
    int status = 0;
    pid_t waited;
    // Retries when a signal interrupts the wait, so a signal to the test process does not lose the
    // child's status.
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A child killed by a signal leaves status at -1.
    if (waited == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    // Both files are read only after the child has ended, so they hold all of its output.
    result.out = capture.Read("out");
    result.err = capture.Read("err");
    return result;
}

// On POSIX the 8-bit status is the answer, and the result code goes unused.
int ExitStatusFor(int posixStatus, uint32_t) {
    return posixStatus;
}

bool Is32BitProcessOn64BitWindows() {
    return false;
}

void SetEnvVar(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnvVar(const std::string& name) {
    unsetenv(name.c_str());
}

unsigned long SystemThreadId() {
    return static_cast<unsigned long>(syscall(SYS_gettid));
}

bool LinkOrCopy(const std::string& source, const std::string& target) {
    std::error_code error;
    // Fails when `target` already exists. A relative `source` is resolved from the link's own
    // folder.
    std::filesystem::create_symlink(source, target, error);
    return !error;
}

} // namespace testsupport

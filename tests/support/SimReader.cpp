/*
 * Prepares a test folder as a program folder for the reader library. The constructor links or
 * copies the library and tool folders from the build's output folder. It then points
 * QUILLIX_SIM_DIR at the state folder and initializes the simulator with a preset. Sim runs
 * quillix-sim against that state folder, and MustSim also expects it to succeed. Journal and
 * JournalOf read the simulator's journal lines through MustSim.
 */
#include "tests/support/SimReader.h"

#include "device/VrkLibExternalUse.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFolder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testsupport {

// QUILLIX_TEST_DIST_DIR must be a string literal supplied by the build, since it is joined with
// "/" at compile time.
std::string SimReader::DistDir() {
    return QUILLIX_TEST_DIST_DIR "/";
}

SimReader::SimReader(const std::string& preset) {
    // The library and the driver-update tools come from the build's program folder (64bitrelease/ only
    // in the 32-bit Windows build).
    EXPECT_TRUE(LinkOrCopy(DistDir() + CVrkLibExternalUse::kLibraryFileName,
                           File(CVrkLibExternalUse::kLibraryFileName)));
    // The 32-bit folder is always expected, while the 64-bit folder is linked only when the build
    // produced it.
    EXPECT_TRUE(LinkOrCopy(DistDir() + "32bitrelease", File("32bitrelease")));
    if (platform::IsDirectory(DistDir() + "64bitrelease")) {
        EXPECT_TRUE(LinkOrCopy(DistDir() + "64bitrelease", File("64bitrelease")));
    }
    // The variable belongs to the whole process, so the most recent SimReader decides its value,
    // and any destructor removes it.
    SetEnvVar("QUILLIX_SIM_DIR", StateDir());
    MustSim("init " + preset);
}

SimReader::~SimReader() {
    UnsetEnvVar("QUILLIX_SIM_DIR");
}

int SimReader::Sim(const std::string& arguments, std::string* output, std::string* errors) const {
    // The state folder is also passed explicitly through --dir, ahead of the caller's words.
    std::vector<std::string> args = {"--dir", StateDir()};
    // Arguments are split on whitespace without quoting, so no argument can contain a space. For
    // example "journal show" becomes --dir, the folder, "journal", "show".
    std::istringstream words(arguments);
    for (std::string word; words >> word;)
        args.push_back(word);
    RunResult result = RunProgram(DistDir() + "quillix-sim" + platform::kExecutableSuffix, args);
    if (output)
        *output = result.out;
    if (errors)
        *errors = result.err;
    return result.status;
}

std::string SimReader::MustSim(const std::string& arguments) const {
    std::string output, errors;
    int status = Sim(arguments, &output, &errors);
    // EXPECT rather than ASSERT, so a failure is recorded but the test goes on and still gets the
    // output.
    EXPECT_EQ(status, 0) << "quillix-sim " << arguments << ": " << output << errors;
    return output;
}

std::vector<std::string> SimReader::Journal() const {
    std::istringstream text(MustSim("journal show"));
    std::vector<std::string> lines;
    // Blank lines, such as a trailing one, are dropped.
    for (std::string line; std::getline(text, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::vector<std::string> SimReader::JournalOf(const std::string& entry) const {
    std::vector<std::string> lines;
    // Matches the entry name followed by "(" anywhere in the line. So "QDReadFlash" picks up
    // "QDReadFlash(" but not "QDReadFlash2(".
    for (const std::string& line : Journal())
        if (line.find(entry + "(") != std::string::npos)
            lines.push_back(line);
    return lines;
}

} // namespace testsupport

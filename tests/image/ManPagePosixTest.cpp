// The manual page renders without a single warning of the man macros.
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

// Renders quillix-image.1 with the man macros; -ww turns on every groff warning, so an empty
// stderr means the page raised none.
TEST(ManPage, QuillixImageRendersWithoutWarnings) {
    const std::string page = std::string(QUILLIX_SOURCE_DIR) + "/docs/man/quillix-image.1";
    // The groff path is fixed, so a missing install fails here with a clear message instead of as
    // a failed run below.
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/groff")) << "groff is installed by scripts/setup.sh";
    testsupport::RunResult render =
        testsupport::RunProgram("/usr/bin/groff", {"-man", "-Tutf8", "-ww", page});
    EXPECT_EQ(render.status, 0);
    EXPECT_EQ(render.err, "");
    EXPECT_NE(render.out.find("offline"), std::string::npos);
}

// Each program's manual page renders cleanly and leads to every other program.
TEST(ManPage, EveryPageNamesEveryOtherProgram) {
    const std::string root = QUILLIX_SOURCE_DIR;
    const struct {
        const char* program;
        std::string page;
    } pages[] = {{"quillix", root + "/packaging/quillix.1"},
                 {"quillix-sim", root + "/packaging/quillix-sim.1"},
                 {"quillix-image", root + "/docs/man/quillix-image.1"},
                 {"quillix-history", root + "/docs/man/quillix-history.1"}};
    for (const auto& page : pages) {
        testsupport::RunResult render =
            testsupport::RunProgram("/usr/bin/groff", {"-man", "-Tutf8", "-ww", "-P-cbou", page.page});
        EXPECT_EQ(render.status, 0) << page.program;
        EXPECT_EQ(render.err, "") << page.program;
        // When no SEE ALSO heading is found, find gives npos, std::min clamps it to the size and
        // seeAlso is empty, so every other program is reported as missing instead of substr
        // throwing.
        const std::string seeAlso =
            render.out.substr(std::min(render.out.find("SEE ALSO"), render.out.size()));
        for (const auto& other : pages) {
            // A page is not required to name itself.
            if (std::string(other.program) == page.program)
                continue;
            EXPECT_NE(seeAlso.find(std::string(other.program) + "(1)"), std::string::npos)
                << page.program << " does not name " << other.program;
        }
    }
}

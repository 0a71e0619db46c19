/*
 * Tests the INI file model through files in a temporary folder. Lines are turned into sections,
 * names, values and comments under its line rules. Loading stops at control bytes and reports
 * whether any entry was read. GetNumber follows strtoul with base 0. Saving writes a fixed format
 * that reloads and saves unchanged, and MatchesFile compares content without regard to line
 * endings. A fuzz loop checks that any byte sequence loads and saves.
 */
#include "model/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

using testsupport::TempDir;

namespace {

// Writes the text to t.ini, loads it and, when asked, reports Load's result through the pointer;
// the object is returned by value.
CIniFile LoadText(const TempDir& dir, const std::string& text, bool* loaded = nullptr) {
    dir.Write("t.ini", text);
    CIniFile ini(dir.File("t.ini"));
    bool ok = ini.Load();
    if (loaded)
        *loaded = ok;
    return ini;
}

} // namespace

// -1 wraps to 4294967295 and the oversized value is clamped to UINT32_MAX. A present key whose
// text has no digits yields 0 rather than the default. The signed default is returned as unsigned:
// -2 becomes 4294967294.
TEST(IniFileNumbers, GetNumberFollowsStrtoulBaseZero) {
    TempDir dir;
    CIniFile ini = LoadText(dir, "[S]\n"
                                 "hex=0xFEF0\n"
                                 "dec=65264\n"
                                 "oct=010\n"
                                 "comment=0x10 ; sixteen\n"
                                 "lead=   42\n"
                                 "neg=-1\n"
                                 "big=99999999999\n"
                                 "text=abc\n"
                                 "empty=\n"
                                 "upper=0X1f\n");
    struct Case {
        const char* key;
        int32_t def;
        uint32_t expected;
    } cases[] = {
        {"hex", 0, 65264},
        {"dec", 0, 65264},
        {"oct", 0, 8},
        {"comment", 0, 16},
        {"lead", 0, 42},
        {"neg", 0, 4294967295u},
        {"big", 0, UINT32_MAX},
        {"text", 7, 0},
        {"empty", 7, 0},
        {"upper", 0, 31},
        {"missing", -1, 4294967295u},
        {"missing", 255, 255},
        {"MISSING", -2, 4294967294u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.GetNumber("S", c.key, c.def), c.expected) << c.key;
    // A missing section and the invalid section index -1 both return the default.
    EXPECT_EQ(ini.GetNumber("No Section", "hex", 12), 12u);
    EXPECT_EQ(ini.GetNumber(-1, "hex", 3), 3u);
}

// The file uses CRLF and LF lines, a bracket after leading blanks, duplicate and differently cased
// names, a comment after text, a bare name, a value holding '=', and malformed and repeated
// headers.
TEST(IniFileLoad, LineRules) {
    TempDir dir;
    bool loaded = false;
    CIniFile ini = LoadText(dir,
                            "; header comment\r\n"
                            "top=1\n"
                            "  [Vendor Info M1]\n"
                            "VID Addr = 0x10\n"
                            "vid addr=0x20\n"
                            "text; only this stays\n"
                            "bare name\n"
                            "a=b=c\n"
                            "[Two]]x]\n"
                            "[broken\n"
                            "]odd[\n"
                            "[Vendor Info M1]\n"
                            "PID Addr=4\n"
                            "PID Addr=5\n",
                            &loaded);
    EXPECT_TRUE(loaded);
    // A comment before any section is kept as a header comment, without its ';' but with the blank
    // after it.
    EXPECT_EQ(ini.HeaderComments(), (std::vector<std::string>{" header comment"}));
    EXPECT_EQ(ini.GetString("", "top", "-"), "1");
    // The first line stores the name "VID Addr " with its trailing blank, so it stays apart from
    // "vid addr", which the plain lookup matches ignoring case.
    EXPECT_EQ(ini.GetString("Vendor Info M1", "VID Addr ", "-"), " 0x10")
        << "blanks around = stay in name and value";
    EXPECT_EQ(ini.GetString("Vendor Info M1", "VID Addr", "-"), "0x20") << "lower-case name matches";
    EXPECT_EQ(ini.GetString("vendor info m1", "bare name", "-"), "");
    // Only the first '=' splits a line; the rest belongs to the value.
    EXPECT_EQ(ini.GetString("Vendor Info M1", "a", "-"), "b=c");
    EXPECT_EQ(ini.Section(ini.FindSection("Vendor Info M1")).comments,
              (std::vector<std::string>{" only this stays"}));
    // A header's name runs to its last ']', and a line with no closing ']' opens no section.
    EXPECT_NE(ini.FindSection("Two]]x"), -1);
    EXPECT_EQ(ini.FindSection("broken"), -1);
    // Entries under a repeated header land in the first section; the header adds an empty one.
    EXPECT_EQ(ini.GetString("Vendor Info M1", "PID Addr", "-"), "5");
    // The four sections are the unnamed top section, the first Vendor Info M1, "Two]]x", and the
    // empty section added by the repeated header.
    EXPECT_EQ(ini.SectionCount(), 4);
    EXPECT_TRUE(ini.Section(3).names.empty());
}

// A tab or a 0x01 byte at the start of a line stops loading and makes Load return false. The
// message prints the byte in decimal, and lines before it stay loaded.
TEST(IniFileLoad, StopsAtControlByteKeepingEarlierLines) {
    TempDir dir;
    for (const char* bad : {"\tTabbed=1\n", "\x01junk\n"}) {
        bool loaded = true;
        testing::internal::CaptureStdout();
        CIniFile ini = LoadText(dir, std::string("[A]\nk=1\n") + bad + "[B]\nk=2\n", &loaded);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(loaded);
        EXPECT_EQ(printed, "Failing on char " + std::to_string(static_cast<unsigned char>(bad[0])) + "\n");
        EXPECT_EQ(ini.GetString("A", "k", "-"), "1");
        EXPECT_EQ(ini.FindSection("B"), -1);
    }
}

// The UTF-8 byte order mark before the first header is skipped, and bytes above 0x7F are accepted
// in names.
TEST(IniFileLoad, Utf8BomAndHighBytesAccepted) {
    TempDir dir;
    bool loaded = false;
    CIniFile ini = LoadText(dir, "\xEF\xBB\xBF[A]\n\xC3\xA9t\xC3\xA9=1\n", &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(ini.GetString("A", "\xC3\xA9t\xC3\xA9", "-"), "1");
}

// Comments alone, marked with ';' or '#', give no entries, so Load returns false while still
// keeping them as header comments.
TEST(IniFileLoad, CommentsOnlyOrMissingFileGiveFalse) {
    TempDir dir;
    bool loaded = true;
    CIniFile ini = LoadText(dir, "; one\n# two\n", &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(ini.HeaderComments(), (std::vector<std::string>{" one", " two"}));
    CIniFile missing(dir.File("missing.ini"));
    EXPECT_FALSE(missing.Load());
}

// With the create flag false, SetEntry only replaces an existing value, found ignoring case in
// both section and name; it fails for a new section or a new name.
TEST(IniFileSetEntry, CreateFlag) {
    CIniFile ini;
    EXPECT_FALSE(ini.SetEntry("S", "k", "v", false));
    EXPECT_TRUE(ini.SetEntry("S", "k", "v"));
    EXPECT_FALSE(ini.SetEntry("S", "other", "v", false));
    EXPECT_TRUE(ini.SetEntry("s", "K", "w", false));
    EXPECT_EQ(ini.GetString("S", "k", "-"), "w");
    // Out-of-range section indices and unknown section names are refused rather than creating
    // anything.
    EXPECT_FALSE(ini.AddSectionComment(5, "x"));
    EXPECT_FALSE(ini.AddSectionComment("none", "x"));
    EXPECT_EQ(ini.FindEntry(9, "k"), -1);
}

// Saving turns '#' comments into ';' comments and follows the header comments and each section
// with a blank line. A bare name is written without '='. The expected text is run through
// testsupport::PlatformText before comparing.
TEST(IniFileSave, FormatAndRoundTrip) {
    TempDir dir;
    CIniFile ini = LoadText(dir, "# head\n[A]\n#c\nk=v\nbare\n[B]\n");
    ASSERT_TRUE(ini.Save());
    const std::string expected = testsupport::PlatformText("; head\n\n[A]\n;c\nk=v\nbare\n\n[B]\n\n");
    EXPECT_EQ(dir.Read("t.ini"), expected);
    CIniFile again(dir.File("t.ini"));
    EXPECT_TRUE(again.Load());
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(dir.Read("t.ini"), expected) << "a saved file loads and saves unchanged";
}

// Settings that did not change are not written back, whatever line ends the file has; a change is.
TEST(IniFileSave, MatchesTheFileByContent) {
    // The three texts differ in line endings, trailing blank lines and a header comment, yet each
    // must count as matching until a value changes.
    for (const char* text :
         {"[Quillix Config]\nIni Name=a.ini\n", "[Quillix Config]\r\nIni Name=a.ini\r\n\r\n",
          "; shipped\n[Quillix Config]\nIni Name=a.ini\n"}) {
        TempDir dir;
        CIniFile ini = LoadText(dir, text);
        EXPECT_TRUE(ini.MatchesFile()) << text;
        ini.SetEntry("Quillix Config", "Ini Name", "b.ini");
        EXPECT_FALSE(ini.MatchesFile()) << text;
    }
    TempDir dir;
    CIniFile missing(dir.File("missing.ini"));
    missing.SetEntry("Quillix Config", "Ini Name", "a.ini");
    // A file that does not exist never matches, so the settings are always written.
    EXPECT_FALSE(missing.MatchesFile());
}

// The path runs through a regular file, so Save fails and that file keeps its content.
TEST(IniFileSave, FileWhereAFolderShouldBeFails) {
    TempDir dir;
    // A file where the folder should be: nothing can be written.
    dir.Write("notadir", "x");
    CIniFile blocked(dir.File("notadir/config.ini"));
    blocked.SetEntry("A", "k", "v");
    EXPECT_FALSE(blocked.Save());
    EXPECT_EQ(dir.Read("notadir"), "x");
}

TEST(IniFileRobustness, RandomBytesNeverCrashLoad) {
    TempDir dir;
    // A fixed seed makes every run try the same 300 inputs.
    std::mt19937 random(12345);
    const std::string alphabet = "[]=;#\r\n\t abcXYZ019\x80\xff";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        size_t length = random() % 400;
        for (size_t i = 0; i < length; ++i)
            text += (random() % 4 == 0) ? static_cast<char>(random() % 256)
                                        : alphabet[random() % alphabet.size()];
        // Captures stdout so the messages for lines that stop loading do not clutter the test
        // output.
        testing::internal::CaptureStdout();
        CIniFile ini = LoadText(dir, text);
        testing::internal::GetCapturedStdout();
        // Each section must keep one value per name whatever the input.
        for (int s = 0; s < ini.SectionCount(); ++s)
            EXPECT_EQ(ini.Section(s).names.size(), ini.Section(s).values.size());
        ASSERT_TRUE(ini.Save());
    }
}

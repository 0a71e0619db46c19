// Behaviour that only the Windows build has: the original command-line rules, Windows paths, the
// full result code as exit code, and where the reader library may come from.
#include "app/ExitStatus.h"
#include "core/CommandLineGrammar.h"
#include "model/IniFile.h"
#include "model/Messages.h"
#include "model/SilentFiles.h"
#include "platform/CommandLine.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileSystem.h"
#include "platform/LogFile.h"
#include "platform/ProgramFolder.h"
#include "platform/win/ArgumentQuoting.h"
#include "platform/win/WideText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using testsupport::TempDir;
using testsupport::TempProgramFolder;

// Gives the full path of the running test executable. The process image's module path (nullptr
// selects it) is converted from UTF-16 to narrow text, and the length GetModuleFileNameW returns
// bounds the copy, so the buffer needs no terminator.
std::string ExecutablePath() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return platform::win::Narrow(std::wstring(buffer, n));
}

// One typed command-line tail, with the option letter and argument the parser should report.
// Option 0 with an empty argument is what the parse gives when it recognises no option.
struct CommandLineCase {
    std::string typed;
    char option;
    std::string argument;
};

class WindowsCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// The typed tail first passes through PrepareCommandLine, which turns a leading slash into a dash.
// It then goes to the shared parser with false as its second argument, and the option letter comes
// back in upper case.
TEST_P(WindowsCommandLine, SlashOptionsAndPathsFollowTheWindowsRules) {
    const CommandLineCase& c = GetParam();
    ParsedCommandLine parsed = ParseCommandLine(platform::PrepareCommandLine(c.typed), false);
    EXPECT_EQ(parsed.chOption, c.option) << c.typed;
    EXPECT_EQ(parsed.strArgument, c.argument) << c.typed;
}

// Slash, dash and capital letter all give the same option. Forward slashes inside a path become
// dashes (C:/img/a.bin gives C:-img-a.bin) while backslashes stay, and /? is the help option H. A
// letter run into its file name, as in /wa.bin, is not recognised.
INSTANTIATE_TEST_SUITE_P(Cases, WindowsCommandLine,
                         ::testing::Values(CommandLineCase{" /w a.bin", 'W', "a.bin"},
                                           CommandLineCase{" -w a.bin", 'W', "a.bin"},
                                           CommandLineCase{" /W a.bin", 'W', "a.bin"},
                                           CommandLineCase{" /r C:/img/a.bin", 'R', "C:-img-a.bin"},
                                           CommandLineCase{" /t C:\\img\\a.txt", 'T', "C:\\img\\a.txt"},
                                           CommandLineCase{" /e", 'E', ""}, CommandLineCase{" /?", 'H', ""},
                                           CommandLineCase{" /wa.bin", 0, ""}));

// A name with blanks is quoted on a Windows command line; the quotes and the blanks after it are not
// part of the file's name.
TEST(WindowsCommandLineTest, FileNamesLoseTheirQuotesAndTrailingBlanks) {
    // Each typed name is paired with the name CommandLineFileName must return. Surrounding quotes
    // and blanks after the name or the closing quote go, blanks inside quotes and backslashes
    // stay, and an empty input gives an empty name.
    struct Case {
        const char* typed;
        const char* name;
    } cases[] = {{"\"q b.bin\"", "q b.bin"}, {"\"with sp\\a b.bin\"", "with sp\\a b.bin"},
                 {"tr.bin  ", "tr.bin"},     {"\"C:\\img\\a.bin\" ", "C:\\img\\a.bin"},
                 {"plain.bin", "plain.bin"}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::CommandLineFileName(c.typed), c.name) << c.typed;
}

// PrepareCommandLine strips the executable's own path from the head of the line. A quoted path
// leaves its empty pair of quotes, so the first line becomes "" -w a.bin, while an unquoted one
// leaves only the tail with its leading blank.
TEST(WindowsCommandLineTest, ExecutablePathIsRemovedQuotedOrNot) {
    std::string exe = ExecutablePath();
    EXPECT_EQ(platform::PrepareCommandLine("\"" + exe + "\" /w a.bin"), "\"\" -w a.bin");
    EXPECT_EQ(platform::PrepareCommandLine(exe + " /r x.bin"), " -r x.bin");
}

// SystemCommandLine must equal the process's wide command line narrowed with the same conversion,
// so no character is lost or changed.
TEST(WindowsCommandLineTest, SystemCommandLineIsTheProcessOne) {
    std::optional<std::string> line = platform::SystemCommandLine();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, platform::win::Narrow(GetCommandLineW()));
}

// On Windows the exit status is the result code itself (41511 here, not cut to a smaller range),
// and success stays 0.
TEST(WindowsExitCodeTest, ResultCodeArrivesWhole) {
    EXPECT_EQ(ExitStatusForResult(IDS_DETECT_DEVICE_FAIL), 41511);
    EXPECT_EQ(ExitStatusForResult(0), 0);
}

// MakeAbsolutePath rewrites the string in place. A relative name is joined directly to the program
// folder's path, which ends in a backslash, forward slashes become backslashes, and drive and UNC
// paths keep their root.
TEST(WindowsPathTest, MakeAbsolutePathUsesBackslashesAndDrives) {
    TempProgramFolder folder;
    struct Case {
        std::string path, expected;
    } cases[] = {
        {"img/a.bin", folder.Path() + "img\\a.bin"},
        {"C:/img/a.bin", "C:\\img\\a.bin"},
        {"\\\\server\\share\\a.bin", "\\\\server\\share\\a.bin"},
        {"a.bin", folder.Path() + "a.bin"},
    };
    for (Case& c : cases) {
        std::string path = c.path;
        EXPECT_TRUE(MakeAbsolutePath(path));
        EXPECT_EQ(path, c.expected) << c.path;
    }
}

// The program folder is the executable's path cut just after its last backslash, so it keeps the
// trailing separator and a file name can be appended directly.
TEST(WindowsPathTest, ProgramFolderEndsWithABackslash) {
    std::string exe = ExecutablePath();
    EXPECT_EQ(GetProgramFolder(), exe.substr(0, exe.rfind('\\') + 1));
}

// The current directory is switched to a temporary one and restored before any expectation runs,
// so a failing check cannot leave the process in the other directory. The relative path must come
// back joined to that directory, and the missing folders dumps\today must now exist.
TEST(WindowsPathTest, PrepareOutputPathCreatesFoldersBelowTheCurrentDirectory) {
    TempDir dir;
    std::string previous = platform::CurrentDirectory();
    ASSERT_TRUE(SetCurrentDirectoryW(platform::win::Widen(dir.Path()).c_str()));
    std::string path = "dumps\\today\\a.bin";
    bool prepared = PrepareOutputPath(path);
    // The reported current directory has no trailing backslash, hence the explicit separator in
    // the expected path, whereas dir.Path() ends with one.
    std::string cwd = platform::CurrentDirectory();
    SetCurrentDirectoryW(platform::win::Widen(previous).c_str());
    EXPECT_TRUE(prepared);
    EXPECT_EQ(path, cwd + "\\dumps\\today\\a.bin");
    EXPECT_TRUE(platform::IsDirectory(dir.Path() + "dumps\\today"));
}

// A plain file named blocker stands where a folder of the output path would have to be created, so
// preparing the path must report failure.
TEST(WindowsPathTest, PrepareOutputPathFailsWhereAFileStandsForAFolder) {
    TempDir dir;
    dir.Write("blocker", "x");
    std::string path = dir.Path() + "blocker\\a.bin";
    EXPECT_FALSE(PrepareOutputPath(path));
}

// Only regular files whose long name matches the pattern, case-insensitively, come back, sorted:
// c.inix is excluded even though its short 8.3 name could end in .ini, and the folder e.ini is
// excluded as not a file.
TEST(WindowsFileSystemTest, SearchMatchesLongNamesOnlyAndSortsThem) {
    TempDir dir;
    for (const char* name : {"b.INI", "a.ini", "c.inix", "d.txt"})
        dir.Write(name, "[S]\r\n");
    CreateDirectoryW(platform::win::Widen(dir.Path() + "e.ini").c_str(), nullptr);
    EXPECT_EQ(platform::FindFiles(dir.Path(), "*.ini"), (std::vector<std::string>{"a.ini", "b.INI"}));
}

TEST(WindowsFileSystemTest, ReadOnlyAttributeIsCleared) {
    TempDir dir;
    dir.Write("config.ini", "[S]\r\n");
    std::string path = dir.File("config.ini");
    // Setting the attribute this way leaves read-only as the file's only attribute, and
    // ClearReadOnly must then make IsReadOnly false.
    ASSERT_TRUE(SetFileAttributesW(platform::win::Widen(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(platform::IsReadOnly(path));
    EXPECT_TRUE(platform::ClearReadOnly(path));
    EXPECT_FALSE(platform::IsReadOnly(path));
}

// Backslashes and forward slashes are both accepted as separators. FolderOf keeps everything up to
// and including the last separator of either kind, unchanged.
TEST(WindowsFileSystemTest, CreateDirectoriesBuildsEveryLevelAfterTheDrive) {
    TempDir dir;
    EXPECT_TRUE(platform::CreateDirectories(dir.Path() + "a\\b/c"));
    EXPECT_TRUE(platform::IsDirectory(dir.Path() + "a\\b\\c"));
    EXPECT_EQ(platform::FolderOf(dir.Path() + "a\\b/c.bin"), dir.Path() + "a\\b/");
}

// Every saved line ends with CR LF, blank lines included. The header comment gets a leading
// semicolon and a blank line after it, and each section ends with a blank line; loading the file
// back must return the stored value.
TEST(WindowsIniFileTest, SavedLinesEndWithCrLf) {
    TempDir dir;
    CIniFile ini(dir.File("config.ini"));
    ini.AddHeaderComment(" settings");
    ini.SetEntry("Quillix Config", "Ini Name", "eeprom-usb.ini");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(dir.Read("config.ini"),
              "; settings\r\n\r\n[Quillix Config]\r\nIni Name=eeprom-usb.ini\r\n\r\n");
    CIniFile again(dir.File("config.ini"));
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetString("Quillix Config", "Ini Name", ""), "eeprom-usb.ini");
}

// Byte 10 holds the newline value 0x0A, so any newline translation would show in the files. The
// binary dump must equal the image byte for byte, and the text dump must equal FormatTextDump of
// the same 20 bytes, which is 62 bytes long.
TEST(WindowsDumpTest, BinaryAndTextDumpsAreByteIdenticalToLinux) {
    TempDir dir;
    std::vector<uint8_t> image(20);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i == 10 ? 0x0A : i);
    ASSERT_TRUE(WriteBinFile(dir.File("a.bin"), image.size(), image.data()));
    EXPECT_EQ(dir.Read("a.bin"), std::string(image.begin(), image.end()));
    ASSERT_TRUE(WriteTxtFile(dir.File("a.txt"), image.size(), image.data()));
    EXPECT_EQ(dir.Read("a.txt"), FormatTextDump(image.data(), image.size()));
    EXPECT_EQ(dir.Read("a.txt").size(), 62u);
}

// LoadLibraryFile refuses both a bare name and a full path to a file that does not exist in the
// temporary folder; only the full path in the system directory loads. FindExport then resolves a
// real export, gives null for an unknown name, and FreeLibraryFile reports success.
TEST(WindowsLibraryTest, ReaderLibraryIsNeverSearchedForByName) {
    // A bare name would be found through the system's search path; only a full path is accepted.
    EXPECT_EQ(platform::LoadLibraryFile("kernel32.dll"), nullptr);
    TempDir dir;
    EXPECT_EQ(platform::LoadLibraryFile(dir.File("kernel32.dll")), nullptr);
    // The length GetSystemDirectoryW returns bounds the wide string before it is narrowed and the
    // DLL name appended.
    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    platform::LibraryHandle kernel =
        platform::LoadLibraryFile(platform::win::Narrow(std::wstring(system, n)) + "\\kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(platform::FindExport(kernel, "GetTickCount"), nullptr);
    EXPECT_EQ(platform::FindExport(kernel, "NoSuchEntry"), nullptr);
    EXPECT_TRUE(platform::FreeLibraryFile(kernel));
}

// Only arguments that need it are quoted: those with blanks and empty ones. Embedded quotes get a
// backslash, a trailing backslash outside quotes stays single, and one inside quotes is doubled so
// it cannot escape the closing quote; & needs no quoting.
TEST(WindowsProcessTest, ArgumentsAreQuotedSoTheyArriveUnchanged) {
    EXPECT_EQ(platform::BuildCommandLine(
                  "C:\\Program Files\\Q\\32bitrelease\\udrvup.exe",
                  {"update", "C:\\Program Files\\Q\\32bitrelease\\VrkUStor.inf", "USB\\VID_1234&PID_0105"}),
              "\"C:\\Program Files\\Q\\32bitrelease\\udrvup.exe\" update "
              "\"C:\\Program Files\\Q\\32bitrelease\\VrkUStor.inf\" USB\\VID_1234&PID_0105");
    EXPECT_EQ(platform::BuildCommandLine("a.exe", {"", "say \"hi\"", "end\\"}),
              "a.exe \"\" \"say \\\"hi\\\"\" end\\");
    EXPECT_EQ(platform::BuildCommandLine("a.exe", {"dir with blank\\"}), "a.exe \"dir with blank\\\\\"");
}

// The executable is mapped only as data and resource image, so none of its code runs; resource 1
// of type 24 is its manifest. The expected processor follows the test's own pointer size, so this
// assumes the tool is built for the same processor as the test.
TEST(WindowsManifestTest, NamesTheProcessorTheToolIsBuiltFor) {
    // Windows refuses to start a program whose manifest names another processor than its own.
    HMODULE tool = LoadLibraryExW(platform::win::Widen(QUILLIX_BINARY).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(tool, nullptr);
    HRSRC found = FindResourceW(tool, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    HGLOBAL loaded = found ? LoadResource(tool, found) : nullptr;
    const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // SizeofResource bounds the text, since the manifest need not end with a terminator. If any
    // lookup step failed, the manifest stays empty and the check below fails, printing it.
    std::string manifest = text ? std::string(text, SizeofResource(tool, found)) : std::string();
    FreeLibrary(tool);
    const std::string expected = sizeof(void*) == 8 ? "amd64" : "x86";
    EXPECT_NE(
        manifest.find("name=\"Quillix\" version=\"1.0.0.0\" processorArchitecture=\"" + expected + "\""),
        std::string::npos)
        << manifest;
}

// Create truncates the old file, and each Append reaches the disk at once, since the file is read
// back before Close. Bytes are written as given, including a zero byte, so the expected text is
// built with an explicit length of 4.
TEST(WindowsTraceTest, LogFileReplacesTheOldFileAndAppendsUnbuffered) {
    TempDir dir;
    dir.Write("Quillix.log", "old content");
    platform::LogFile log;
    ASSERT_TRUE(log.Create(dir.File("Quillix.log")));
    log.Append("\xFF\xFE", 2);
    EXPECT_EQ(dir.Read("Quillix.log"), "\xFF\xFE");
    log.Append("a\0", 2);
    log.Close();
    EXPECT_EQ(dir.Read("Quillix.log"), std::string("\xFF\xFE"
                                                   "a\0",
                                                   4));
    // The platform thread id must agree with the Win32 one.
    EXPECT_EQ(platform::CurrentThreadId(), GetCurrentThreadId());
}

// A folder under the log's name is left alone, and so is the file a link there names.
TEST(WindowsTraceTest, LogFileNeverWritesThroughALinkOrIntoAFolder) {
    TempDir dir;
    dir.Write("secret", "secret");
    // A folder carries the log's name, so both ways of opening the log must fail rather than write
    // into it.
    ASSERT_TRUE(CreateDirectoryW(platform::win::Widen(dir.File("folder.log")).c_str(), nullptr));
    platform::LogFile log;
    EXPECT_FALSE(log.Create(dir.File("folder.log")));
    EXPECT_FALSE(log.OpenForAppend(dir.File("folder.log")));

    // Creating a symbolic link may need privileges or developer mode; without them the rest of the
    // test is skipped, not failed.
    if (!CreateSymbolicLinkW(platform::win::Widen(dir.File("Quillix.log")).c_str(),
                             platform::win::Widen(dir.File("secret")).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        GTEST_SKIP() << "this system makes no symbolic links here (error " << GetLastError() << ")";
    // Windows refuses the link; Wine, whose links are host links, may replace the link by the log. Either
    // way the named file keeps its content.
    if (log.Create(dir.File("Quillix.log")))
        log.Append("log", 3);
    // The log is closed after each attempt, so the append attempt starts from a closed log.
    log.Close();
    if (log.OpenForAppend(dir.File("Quillix.log")))
        log.Append("log", 3);
    log.Close();
    EXPECT_EQ(dir.Read("secret"), "secret");
}

} // namespace

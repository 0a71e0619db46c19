/*
 * Tests BroadcastResult, IsCancelRequested and the console progress path against the process-wide
 * dialog pointers. DialogFixture owns six RecordingDialog objects whose onPost callbacks all
 * append to one journal, and Install points the globals at a subset chosen by bit mask. A test can
 * then compare the exact receivers, their order, and what g_dwErrorCode holds afterwards. Further
 * tests cover holding back a success message, pointer-sized parameters, the cancel flag across
 * threads and the progress bar text.
 */
#include "core/Broadcast.h"
#include "core/ConsoleProgress.h"
#include "core/MessageIds.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/RecordingDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// One posted message as a dialog received it; the defaulted == lets whole journals be compared
// with EXPECT_EQ.
struct Delivery {
    std::string dialog;
    uint32_t id;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const Delivery&) const = default;
};

// Used by gtest to print a failing journal comparison; the id is shown in hex.
std::ostream& operator<<(std::ostream& out, const Delivery& d) {
    return out << d.dialog << "(0x" << std::hex << d.id << std::dec << ", " << d.wParam << ", " << d.lParam
               << ")";
}

using testsupport::RecordingDialog;

// Which dialogs a case runs with: the main dialog and the update dialogs 1, 3, 4, 5, 6.
enum DialogBits : unsigned {
    // Bits combine with |, and kAll (63) is all six set.
    kMain = 1,
    kPkg1 = 2,
    kPkg3 = 4,
    kPkg4 = 8,
    kPkg5 = 16,
    kPkg6 = 32,
    kAll = 63,
};

// The dialogs write every posted message into a journal shared by all dialogs of a test, so the order
// of delivery across dialogs is visible.
class DialogFixture : public testing::Test {
protected:
    // Each name is copied into a std::string for its callback, because the local array it comes
    // from ends with the constructor.
    DialogFixture() {
        const std::pair<const char*, RecordingDialog*> named[] = {{"main", &m_main}, {"pkg1", &m_pkg1},
                                                                  {"pkg3", &m_pkg3}, {"pkg4", &m_pkg4},
                                                                  {"pkg5", &m_pkg5}, {"pkg6", &m_pkg6}};
        for (const auto& [name, dialog] : named)
            dialog->onPost = [this, name = std::string(name)](const testsupport::PostedMessage& message) {
                m_journal.push_back({name, message.id, message.wParam, message.lParam});
            };
    }

    // Dialogs outside the mask are set to nullptr, so each Install replaces the whole set rather
    // than adding to it.
    void Install(unsigned bits) {
        g_pMainDlg = (bits & kMain) ? &m_main : nullptr;
        g_pPatchPkgDlg = (bits & kPkg1) ? &m_pkg1 : nullptr;
        g_pPatchPkgDlg3 = (bits & kPkg3) ? &m_pkg3 : nullptr;
        g_pPatchPkgDlg4 = (bits & kPkg4) ? &m_pkg4 : nullptr;
        g_pPatchPkgDlg5 = (bits & kPkg5) ? &m_pkg5 : nullptr;
        g_pPatchPkgDlg6 = (bits & kPkg6) ? &m_pkg6 : nullptr;
    }

    // Gives each test the process-wide values of a fresh process, as in the app tests.
    testsupport::ProcessGlobals m_globals;
    std::vector<Delivery> m_journal;
    RecordingDialog m_main, m_pkg1, m_pkg3, m_pkg4, m_pkg5, m_pkg6;
};

struct BroadcastCase {
    const char* name;
    unsigned dialogs;
    uint32_t id;
    uintptr_t wParam;
    std::vector<std::string> receivers; // in order of delivery
    ResultCode errorCodeAfter;          // g_dwErrorCode starts at 0
};

class BroadcastRule : public DialogFixture, public testing::WithParamInterface<BroadcastCase> {};

// lParam is always 0 here, so only id and wParam vary between cases.
TEST_P(BroadcastRule, DeliversAndRecords) {
    const BroadcastCase& c = GetParam();
    Install(c.dialogs);
    BroadcastResult(c.id, c.wParam, 0);

    std::vector<Delivery> expected;
    for (const std::string& receiver : c.receivers)
        expected.push_back({receiver, c.id, c.wParam, 0});
    EXPECT_EQ(m_journal, expected);
    EXPECT_EQ(g_dwErrorCode, c.errorCodeAfter);
}

// Together the cases give the rule: a failure or fatal code lands in g_dwErrorCode only when no
// main dialog is installed, with or without update dialogs. Success, progress and firmware status
// never set it. Receivers follow the fixed order main, 1, 3, 4, 5, 6, whatever order the bits are
// written in.
INSTANTIATE_TEST_SUITE_P(
    Cases, BroadcastRule,
    testing::Values(
        // Command line: failures and fatals become the exit code, nothing else has any effect.
        BroadcastCase{"NoDialogFailureRecorded", 0, UM_FAIL, 41511, {}, 41511},
        BroadcastCase{"NoDialogFatalRecorded", 0, UM_FATAL, 41501, {}, 41501},
        BroadcastCase{"NoDialogSuccessLeavesZero", 0, UM_SUCCEED, 41654, {}, 0},
        BroadcastCase{"NoDialogProgressHasNoEffect", 0, UM_PROGRESS, 50, {}, 0},
        BroadcastCase{"NoDialogFirmwareStatusNotRecorded", 0, UM_FW_STATUS, 41905, {}, 0},
        // A main dialog shows failures itself; the exit code is not touched.
        BroadcastCase{"MainDialogGetsFailure", kMain, UM_FAIL, 41513, {"main"}, 0},
        BroadcastCase{"MainDialogGetsFatal", kMain, UM_FATAL, 41502, {"main"}, 0},
        BroadcastCase{"MainDialogGetsProgress", kMain, UM_PROGRESS, 100, {"main"}, 0},
        // An update dialog alone receives the failure and the code is recorded as well.
        BroadcastCase{"UpdateDialogOnlyFailureReachesAndRecords", kPkg3, UM_FAIL, 41530, {"pkg3"}, 41530},
        BroadcastCase{"UpdateDialogOnlyFatalReachesAndRecords", kPkg6, UM_FATAL, 41501, {"pkg6"}, 41501},
        BroadcastCase{"UpdateDialogOnlySuccess", kPkg1, UM_SUCCEED, 41754, {"pkg1"}, 0},
        BroadcastCase{"StationSocketBegins", kPkg5, UM_SOCKET_BEGIN, 2, {"pkg5"}, 0},
        // Delivery order: main dialog first, then 1, 3, 4, 5, 6.
        BroadcastCase{
            "OrderOfDelivery", kAll, UM_PROGRESS, 7, {"main", "pkg1", "pkg3", "pkg4", "pkg5", "pkg6"}, 0},
        BroadcastCase{
            "OrderWithoutMain", kPkg6 | kPkg4 | kPkg1, UM_FAIL, 41511, {"pkg1", "pkg4", "pkg6"}, 41511},
        BroadcastCase{"MainPresentSuppressesRecording", kMain | kPkg5, UM_FAIL, 41511, {"main", "pkg5"}, 0}),
    [](const testing::TestParamInfo<BroadcastCase>& info) { return std::string(info.param.name); });

using BroadcastFixture = DialogFixture;

// A later failure replaces an earlier one, and the progress and success messages after it leave it
// alone: 41511 then 41604 gives 41604.
TEST_F(BroadcastFixture, LastFailureWinsWithoutDialog) {
    BroadcastResult(UM_FAIL, 41511, 0);
    BroadcastResult(UM_PROGRESS, 40, 0);
    BroadcastResult(UM_FAIL, 41604, 0);
    BroadcastResult(UM_SUCCEED, 41651, 0);
    EXPECT_EQ(g_dwErrorCode, 41604u);
}

// A success held back reaches the dialog only when released, after what came meanwhile; one never
// released is never told, and a muted capture inside still silences it.
TEST_F(BroadcastFixture, HeldSuccessIsToldOnlyWhenReleased) {
    // Progress 100 goes out at once, and success 41851 is held. 41852, sent under a muted capture,
    // never arrives. Progress 50 goes out, then Release sends 41851. In the second block 41651 is
    // held and dropped with its holder, while the failure 41804 passes straight through. 41751,
    // sent after both holders are gone, arrives directly.
    Install(kMain);
    {
        HeldSuccess held;
        BroadcastResult(UM_PROGRESS, 100, 0);
        BroadcastResult(UM_SUCCEED, 41851, 0);
        {
            BroadcastCapture quiet(true);
            BroadcastResult(UM_SUCCEED, 41852, 0);
        }
        BroadcastResult(UM_PROGRESS, 50, 0);
        held.Release();
    }
    {
        HeldSuccess dropped;
        BroadcastResult(UM_SUCCEED, 41651, 0);
        BroadcastResult(UM_FAIL, 41804, 0);
    }
    BroadcastResult(UM_SUCCEED, 41751, 0);
    EXPECT_EQ(m_journal, (std::vector<Delivery>{{"main", UM_PROGRESS, 100, 0},
                                                {"main", UM_PROGRESS, 50, 0},
                                                {"main", UM_SUCCEED, 41851, 0},
                                                {"main", UM_FAIL, 41804, 0},
                                                {"main", UM_SUCCEED, 41751, 0}}));
}

// wParam carries the largest pointer-sized value and lParam a real address; both must arrive
// unchanged so the receiver can read the two versions through the pointer.
TEST_F(BroadcastFixture, ParametersArePointerSized) {
    Install(kPkg3);
    uint16_t versions[2] = {0x1234, 0x0056};
    auto address = reinterpret_cast<intptr_t>(&versions[0]);
    BroadcastResult(UM_FW_VERSIONS, UINTPTR_MAX, address);
    ASSERT_EQ(m_journal.size(), 1u);
    EXPECT_EQ(m_journal[0].wParam, UINTPTR_MAX);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(m_journal[0].lParam), &versions[0]);
}

struct CancelCase {
    const char* name;
    unsigned dialogs;
    unsigned cancelled; // dialogs whose flag is set
    uint32_t expected;
};

class CancelRule : public DialogFixture, public testing::WithParamInterface<CancelCase> {};

// Only the first installed dialog in the order main, 1, 3, 4, 5, 6 is asked. With main and dialog
// 1 installed and only dialog 1 cancelled, the answer is 0. With no dialog installed, flags set on
// the objects are ignored.
TEST_P(CancelRule, ReadsTheFirstSetDialog) {
    const CancelCase& c = GetParam();
    Install(c.dialogs);
    const std::pair<unsigned, RecordingDialog*> dialogs[] = {{kMain, &m_main}, {kPkg1, &m_pkg1},
                                                             {kPkg3, &m_pkg3}, {kPkg4, &m_pkg4},
                                                             {kPkg5, &m_pkg5}, {kPkg6, &m_pkg6}};
    for (auto [bit, dialog] : dialogs) {
        if (c.cancelled & bit)
            dialog->SetCancelFlag();
    }
    EXPECT_EQ(IsCancelRequested(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelRule,
                         testing::Values(CancelCase{"CommandLineNeverCancels", 0, 0, 0},
                                         CancelCase{"CommandLineIgnoresUnsetDialogs", 0, kAll, 0},
                                         CancelCase{"MainDialogCancelled", kMain, kMain, 1},
                                         CancelCase{"MainDialogRunning", kMain, 0, 0},
                                         CancelCase{"OnlyUpdateDialogCancelled", kPkg4, kPkg4, 1},
                                         CancelCase{"MainDialogComesFirst", kMain | kPkg1, kPkg1, 0},
                                         CancelCase{"Dialog3BeforeDialog6", kPkg3 | kPkg6, kPkg6, 0},
                                         CancelCase{"LastUpdateDialog", kPkg6, kPkg6, 1}),
                         [](const testing::TestParamInfo<CancelCase>& info) {
                             return std::string(info.param.name);
                         });

// Setting the flag twice still reads 1, so it is a switch, not a count.
TEST(ThreadFlag, SetAndClear) {
    CThreadFlag flag;
    EXPECT_EQ(flag.GetCancelFlag(), 0u);
    flag.SetCancelFlag();
    EXPECT_EQ(flag.GetCancelFlag(), 1u);
    flag.SetCancelFlag();
    EXPECT_EQ(flag.GetCancelFlag(), 1u);
    flag.ClearCancelFlag();
    EXPECT_EQ(flag.GetCancelFlag(), 0u);
}

// join() completes the other thread's write before the read, so the test checks that the value is
// seen, not the timing.
TEST_F(BroadcastFixture, CancelSetOnAnotherThreadIsSeenByTheOperation) {
    Install(kMain);
    std::thread canceller([this] { m_main.SetCancelFlag(); });
    canceller.join();
    EXPECT_EQ(IsCancelRequested(), 1u);
    m_main.ClearCancelFlag();
    EXPECT_EQ(IsCancelRequested(), 0u);
}

} // namespace

namespace {
// A plain function and a file-level vector record what the console display is given.
std::vector<uint32_t> g_shownProgress;
void RecordProgress(uint32_t percent) {
    g_shownProgress.push_back(percent);
}
} // namespace

// Without any dialog, progress goes to the console progress display when one is installed.
TEST(ConsoleProgress, ShownOnlyWithoutDialogs) {
    // Cleared first, since the vector outlives each test.
    g_shownProgress.clear();
    SetConsoleProgress(RecordProgress);
    BroadcastResult(UM_PROGRESS, 20, 0);
    // The failure is not shown as progress, so it is absent from the expected list.
    BroadcastResult(UM_FAIL, 41511, 0);
    BroadcastResult(UM_PROGRESS, 100, 0);
    // Once the display is removed, progress 50 goes nowhere.
    SetConsoleProgress(nullptr);
    BroadcastResult(UM_PROGRESS, 50, 0);
    EXPECT_EQ(g_shownProgress, (std::vector<uint32_t>{20, 100}));
    // No fixture restores the globals in this test, so the 41511 recorded by the failure is
    // cleared by hand.
    g_dwErrorCode = 0;
}

TEST(ConsoleProgress, BarTable) {
    struct Case {
        uint32_t percent;
        unsigned width;
        const char* bar;
    } cases[] = {
        {0, 10, "[..........]   0%"},
        {25, 10, "[##........]  25%"},
        {100, 10, "[##########] 100%"},
        {250, 4, "[####] 100%"},
    };
    // Each bar has width cells, followed by the percent right-aligned in three places. 25% of 10
    // cells is 2.5, shown as 2 '#', and 250 draws a full bar printed as 100%.
    for (const Case& c : cases)
        EXPECT_EQ(FormatProgressBar(c.percent, c.width), c.bar) << c.percent;
}

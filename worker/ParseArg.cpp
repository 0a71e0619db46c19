#include "worker/ParseArg.h"

#include "core/Broadcast.h"
#include "core/CommandLineGrammar.h"
#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "history/OperationNames.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "model/SilentFiles.h"
#include "platform/CommandLine.h"
#include "platform/Desktop.h"
#include "platform/ProgramFolder.h"
#include "worker/RecordedOperation.h"

#include <cstdio>

namespace {

// Binds the reader library of the device-type object; on failure reports the fatal result and leaves nothing
// loaded.
bool BindLibrary(CDevTypeInfo& dev) {
    if (!dev.LoadLib()) {
        BroadcastResult(UM_FATAL, IDS_LOAD_LIB_FAIL, 0);
        return false;
    }
    if (!dev.LoadFun()) {
        // Which entry is missing tells the user which library build to take.
        std::fprintf(stderr, "quillix: the reader library lacks the entry %s.\n", dev.MissingEntry().c_str());
        BroadcastResult(UM_FATAL, IDS_LOAD_FUN_FAIL, 0);
        dev.UnloadLib();
        return false;
    }
    return true;
}

// The failure code of an option for a memory kind, for an operation that failed without reporting
// one: a failure must never end the run with exit status 0.
ResultCode FallbackFailureCode(char option, uint32_t memoryKind) {
    struct Row {
        ResultCode write, read, erase;
    };
    static constexpr Row kByKind[] = {
        {IDS_UPDATE_EFUSE_FAIL, IDS_READ_EFUSE_FAIL, IDS_EFUSE_INITIAL_INVALID}, // EFUSE
        {IDS_UPDATE_FLASH_FAIL, IDS_READ_FLASH_FAIL, IDS_ERASE_FLASH_FAIL},      // FLASH
        {IDS_UPDATE_EEPROM_FAIL, IDS_READ_EEPROM_FAIL, IDS_ERASE_EEPROM_FAIL},   // EEPROM
    };
    if (memoryKind >= sizeof(kByKind) / sizeof(kByKind[0]))
        return IDS_NOT_SUPPORT;
    const Row& row = kByKind[memoryKind];
    switch (option) {
    case 'W':
        return row.write;
    case 'R':
    case 'T':
        return row.read;
    default:
        return row.erase;
    }
}

// A silent option that reaches a reader: its history name, the image it writes or reads, whether it
// changes the memory (and so gets a backup first when one is configured), and its operation.
struct SilentOption {
    char letter;
    const char* operation;
    ImageRole image;
    bool destructive;
    uint32_t (*run)(CDevTypeInfo& dev, const std::string& argument);
};

constexpr SilentOption kSilentOptions[] = {
    {'W', HistoryOp::kWrite, ImageRole::WriteFromDownload, true,
     [](CDevTypeInfo& dev, const std::string& path) { return dev.DT_SilentWriteBin(path); }},
    {'R', HistoryOp::kRead, ImageRole::ReadInto, false,
     [](CDevTypeInfo& dev, const std::string& path) { return dev.DT_SilentReadBin(path); }},
    {'T', HistoryOp::kReadText, ImageRole::ReadInto, false,
     [](CDevTypeInfo& dev, const std::string& path) { return dev.DT_SilentReadTxt(path); }},
    {'E', HistoryOp::kErase, ImageRole::None, true,
     [](CDevTypeInfo& dev, const std::string&) { return dev.DT_SilentErase(1); }},
    {'C', HistoryOp::kEraseNoReset, ImageRole::None, true,
     [](CDevTypeInfo& dev, const std::string&) { return dev.DT_SilentErase(0); }},
};

const SilentOption* FindSilentOption(char letter) {
    for (const SilentOption& option : kSilentOptions) {
        if (option.letter == letter)
            return &option;
    }
    return nullptr;
}

} // namespace

uint32_t RunSilentCommand(CDevTypeInfo& dev, char option, const std::string& argument) {
    g_dwErrorCode = 0;
    const SilentOption* silent = FindSilentOption(option);
    if (!silent) {
        // -i and unknown letters reach no reader: the library is only bound.
        if (BindLibrary(dev)) {
            g_dwErrorCode = IDS_NOT_SUPPORT;
            dev.UnloadLib();
        }
        return 0;
    }
    // The backup needs the library; a run whose binding failed is recorded with that failure.
    const bool bound = BindLibrary(dev);
    RecordedOperation op{.tool = "cli",
                         .operation = silent->operation,
                         .image = silent->image,
                         .backup = bound && silent->destructive,
                         .failureCode = [] { return g_dwErrorCode; }};
    if (silent->image == ImageRole::WriteFromDownload) {
        op.imagePath = argument;
        MakeAbsolutePath(op.imagePath);
    } else if (silent->image == ImageRole::ReadInto) {
        op.dumpPath = AbsoluteOutputPath(argument);
    }
    const uint32_t result = RunRecordedOperation(dev, op, [&]() -> uint32_t {
        if (!bound)
            return 0;
        uint32_t ran = silent->run(dev, argument);
        if (ran == 0 && g_dwErrorCode == 0)
            g_dwErrorCode = FallbackFailureCode(option, g_ProjectType);
        return ran;
    });
    if (bound)
        dev.UnloadLib();
    return result;
}

uint32_t CParseArg::Parse_Arg(const std::string& commandLine) {
    TraceScope scope("CParseArg::Parse_Arg", kTraceApp);
    TraceLine(scope, "Cmd Line: %s\n", commandLine.c_str());
    m_bReducedGrammar = g_dwCustomizeSilence == 1;
    ParsedCommandLine parsed =
        ParseCommandLine(platform::PrepareCommandLine(commandLine), m_bReducedGrammar, m_argumentStarts);
    m_chOption = parsed.chOption;
    m_strArgument = platform::CommandLineFileName(parsed.strArgument);
    return parsed.bCommandLineRun ? 1 : 0;
}

uint32_t CParseArg::Excute_Arg(CDevTypeInfo& dev) {
    TraceScope scope("CParseArg::Excute_Arg", kTraceApp);
    if (m_bReducedGrammar) {
        // " -LUN " only checks that the reader library loads and binds; its argument is not used.
        if (m_chOption == 'L') {
            g_dwErrorCode = 0;
            if (BindLibrary(dev))
                dev.UnloadLib();
        } else {
            g_dwErrorCode = IDS_NOT_SUPPORT;
        }
    } else {
        switch (m_chOption) {
        case 'C':
        case 'E':
        case 'I':
        case 'R':
        case 'T':
        case 'W':
            RunSilentCommand(dev, m_chOption, m_strArgument);
            break;
        default:
            if (!platform::ShowMessageOnDesktop(ResultCaption(g_ProjectType), kUsageLines)) {
                std::fputs(UsageText(g_ProjectType).c_str(), stdout);
                std::fflush(stdout);
            }
            break;
        }
    }
    TraceLine(scope, "g_dwErrorCode return : %d\n", static_cast<int>(g_dwErrorCode));
    return 0;
}

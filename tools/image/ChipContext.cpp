#include "tools/image/ChipContext.h"

#include "app/QuillixApp.h"
#include "device/DevTypeClasses.h"
#include "device/DevTypeInfo.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "model/ImageChecks.h"
#include "model/ResultCodes.h"
#include "model/SilentFiles.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

void DeleteProjectObjects() {
    DestroyDevTypeInfo();
    delete g_pIcTypeIni;
    g_pIcTypeIni = nullptr;
    delete g_pConfigIni;
    g_pConfigIni = nullptr;
}

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

ChipContext::~ChipContext() {
    DeleteProjectObjects();
}

ResultCode ChipContext::Load(const ChipChoice& choice, std::string& error) {
    DeleteProjectObjects();
    g_ProjectType = FLASH;
    g_BusType = USB;
    g_pIcTypeIni = new CIcTypeIni();
    // A file that does not load is named by the tool's own error line; standard output holds only
    // the report.
    g_pIcTypeIni->SetLoadMessageStream(nullptr);
    if (!choice.strIcIni.empty()) {
        std::string path = choice.strIcIni;
        if (!std::filesystem::path(path).is_absolute())
            path = platform::CurrentDirectory() + platform::kPathSeparator + path;
        if (!platform::IsRegularFile(path)) {
            error = "cannot read IC INI file " + choice.strIcIni;
            return IDS_LOAD_FILE_DATA_FAIL;
        }
        g_pIcTypeIni->m_strIniName = FileNameOf(path);
        g_pIcTypeIni->m_IniFileNames = {g_pIcTypeIni->m_strIniName};
        g_pIcTypeIni->SetPath(path);
        if (!g_pIcTypeIni->Load()) {
            error = "IC INI file " + choice.strIcIni + " does not load";
            return IDS_LOAD_FILE_DATA_FAIL;
        }
        g_pIcTypeIni->Parse_ProjectType();
    } else if (choice.kind) {
        g_ProjectType = *choice.kind;
        g_BusType = choice.bus;
    } else {
        // The program folder's configuration, read as quillix reads it at start-up; nothing is saved.
        g_pConfigIni = new CIniFile();
        g_pConfigIni->SetLoadMessageStream(nullptr);
        g_pConfigIni->SetPath(CQuillixApp::ConfigFilePath());
        (void)g_pConfigIni->Load(); // a missing configuration leaves the first IC INI file to choose
        g_pIcTypeIni->LoadUserSetting();
        g_pIcTypeIni->ListIniFiles();
        if (!g_pIcTypeIni->m_IniFileNames.empty() && !g_pIcTypeIni->LoadIcIni()) {
            error = "IC INI file " + g_pIcTypeIni->m_strIniName + " of the program folder does not load";
            return IDS_LOAD_FILE_DATA_FAIL;
        }
        g_pIcTypeIni->Parse_ProjectType();
    }
    CreateDevTypeInfo();
    return 0;
}

ResultCode LoadFailureCode(MemoryKind kind) {
    switch (kind) {
    case EFUSE:
        return IDS_LOAD_EFUSE_DATA_FAIL;
    case FLASH:
        return IDS_LOAD_FLASH_DATA_FAIL;
    case EEPROM:
        return IDS_LOAD_EEPROM_DATA_FAIL;
    case SERIALFLASH:
        break;
    }
    return IDS_LOAD_FILE_DATA_FAIL;
}

namespace {

// The name of an image in messages.
std::string ImageName(const std::string& path) {
    return path == kStandardStream ? "from standard input" : path;
}

// Standard input whole, but no more than `limit` + 1 bytes (enough to tell that it holds too many).
// None when it cannot be read.
std::optional<std::vector<uint8_t>> ReadStandardInput(uint64_t limit) {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> buffer(64 * 1024);
    while (bytes.size() <= limit) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), stdin);
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < buffer.size())
            return std::ferror(stdin) ? std::nullopt : std::optional<std::vector<uint8_t>>(std::move(bytes));
    }
    return bytes;
}

// Checks the image (a file, or "-" for standard input) and reads it whole into the memory that
// `allocate(size)` gives (nullptr: the memory cannot be had). `wrongSize` tells a size refusal from
// a file that cannot be read.
template <typename Allocate>
ResultCode ReadImageInto(const std::string& path, std::string& error, bool* wrongSize, Allocate allocate) {
    const ResultCode failure = LoadFailureCode(g_ProjectType);
    const std::string name = ImageName(path);
    std::optional<std::vector<uint8_t>> piped;
    uint64_t size = 0;
    if (path == kStandardStream) {
        piped = ReadStandardInput(MaxImageSize(g_ProjectType));
        if (!piped) {
            error = "cannot read the image from standard input";
            return failure;
        }
        size = piped->size();
    } else {
        const std::optional<uint64_t> fileSize = platform::RegularFileSize(path);
        if (!fileSize) {
            error = "cannot read image " + path;
            return failure;
        }
        size = *fileSize;
    }
    if (size > MaxImageSize(g_ProjectType) || size == 0) {
        if (wrongSize)
            *wrongSize = true;
        error = size == 0 ? "image " + name + " is empty"
                          : platform::StrPrintf("image %s is larger than %s memory holds (%llu bytes)",
                                                name.c_str(), MemoryKindName(g_ProjectType).c_str(),
                                                static_cast<unsigned long long>(MaxImageSize(g_ProjectType)));
        return failure;
    }
    // Read at its known size in one go: a 64 MiB FLASH image is not grown chunk by chunk. The path
    // is UTF-8 on every system.
    uint8_t* data = allocate(static_cast<size_t>(size));
    if (!data) {
        error = "no memory for image " + name;
        return failure;
    }
    if (piped) {
        std::copy(piped->begin(), piped->end(), data);
    } else if (!platform::ReadFileExactly(path, data, static_cast<size_t>(size))) {
        error = "cannot read image " + path + " whole";
        return failure;
    }
    return 0;
}

} // namespace

ResultCode ReadImageFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                         bool* wrongSize) {
    std::vector<uint8_t> read;
    ResultCode code = ReadImageInto(path, error, wrongSize, [&read](size_t size) {
        read.resize(size);
        return read.data();
    });
    if (code == 0)
        bytes = std::move(read);
    return code;
}

ResultCode ReadImageIntoUpload(const std::string& path, std::string& error) {
    return ReadImageInto(path, error, nullptr, [](size_t size) -> uint8_t* {
        if (!g_pDevTypeInfo->AllocUploadImage(static_cast<uint32_t>(size), 0xFF))
            return nullptr;
        return g_pDevTypeInfo->GetDataUp();
    });
}

ResultCode WriteImageFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    if (path == kStandardStream) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            error = "cannot write the image to standard output";
            return IDS_SAVE_FILE_DATA_FAIL;
        }
        return 0;
    }
    // The folders are made here, so that a folder that cannot be made is named in the tool's one line.
    if (ResultCode code = MakeFolder(std::filesystem::path(path).parent_path().string(), error))
        return code;
    if (std::string why; !SaveSilentDump(path, DumpFormat::kBinary, bytes.data(), bytes.size(), &why)) {
        error = "cannot write " + why;
        return IDS_SAVE_FILE_DATA_FAIL;
    }
    return 0;
}

ResultCode MakeFolder(const std::string& folder, std::string& error) {
    if (folder.empty() || platform::IsDirectory(folder) || platform::CreateDirectories(folder))
        return 0;
    error = "cannot make the folder " + folder;
    return IDS_SAVE_FILE_DATA_FAIL;
}

std::string MemoryKindName(MemoryKind kind) {
    switch (kind) {
    case EFUSE:
        return "EFUSE";
    case FLASH:
        return "FLASH";
    case EEPROM:
        return "EEPROM";
    case SERIALFLASH:
        return "serial FLASH";
    }
    return "unknown";
}

std::string MemoryKindKey(MemoryKind kind) {
    switch (kind) {
    case EFUSE:
        return "efuse";
    case FLASH:
        return "flash";
    case EEPROM:
        return "eeprom";
    case SERIALFLASH:
        return "serialflash";
    }
    return "unknown";
}

std::string BusKey(BusType bus) {
    return bus == PCIE ? "pcie" : "usb";
}

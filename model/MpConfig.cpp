/*
 * Owns the upload and download image buffers and the two work buffers, and keeps each image's
 * vendor-area pointer tied to its own buffer. Every image change goes through Replace, which
 * copies the new bytes and clears the vendor pointer. LoadFile resolves a file name, checks its
 * size against MaxImageFileSize, reads the file and hands the bytes to Replace. LocateVendorArea
 * sets the vendor pointer afterwards, and UploadWindow and DownloadWindow turn buffer, size and
 * vendor pointer into the window that vendor fields are read from. Load failures leave their
 * reason in m_strLoadFailure.
 */
#include "model/MpConfig.h"

#include "model/DefaultImages.h"
#include "model/IcTypeIni.h"
#include "model/ImageChecks.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// An image without data or with size 0 gives an empty window. Without a vendor pointer the window
// is the whole image; otherwise it runs from the vendor pointer to the image end, e.g. a
// 0x1000-byte image with its vendor area at offset 0x100 gives a 0xF00-byte window.
ImageWindow WindowOf(uint8_t* data, uint32_t size, uint8_t* vendor) {
    if (data == nullptr || size == 0)
        return {};
    if (vendor == nullptr)
        return {data, size};
    return {vendor, size - static_cast<size_t>(vendor - data)};
}

// The file a user-given name stands for: the name as it is, or else the one file of its folder whose
// name equals it ignoring case. Wildcards are never expanded.
std::string ResolveImageFile(std::string path) {
    MakeAbsolutePath(path);
    if (platform::IsRegularFile(path))
        return path;
    const std::string folder = platform::FolderOf(path);
    const std::string name = path.substr(folder.size());
    // A name holding * or ? is refused before the folder is searched, so a pattern never picks
    // some file by chance.
    if (name.empty() || name.find_first_of("*?") != std::string::npos)
        return std::string();
    std::vector<std::string> matches = platform::FindFiles(folder, name);
    // When several files match, the first one FindFiles gives is taken.
    return matches.empty() ? std::string() : folder + matches.front();
}

} // namespace

ImageWindow CMpConfig::UploadWindow() const {
    return WindowOf(m_pDataUp.get(), m_dwDataUpSize, m_pVendorUp);
}

ImageWindow CMpConfig::DownloadWindow() const {
    return WindowOf(m_pDataDown.get(), m_dwDataDownSize, m_pVendorDown);
}

void CMpConfig::Replace(Image image, std::span<const uint8_t> bytes) {
    // Copied before the old buffer goes, so the bytes may come from it.
    std::unique_ptr<uint8_t[]> data;
    if (!bytes.empty()) {
        data = std::make_unique<uint8_t[]>(bytes.size());
        std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    // Image holds references to the members, so these assignments change the object's own buffer,
    // size and vendor pointer even though image is passed by value. The old buffer is freed when
    // data is moved in.
    image.vendor = nullptr;
    image.data = std::move(data);
    image.size = static_cast<uint32_t>(bytes.size());
}

bool CMpConfig::LoadFile(const std::string& fileName, Image image, const char* traceName) {
    TraceScope scope(traceName, kTraceDevice);
    // Cleared first so a successful load leaves no reason behind from an earlier failure.
    m_strLoadFailure.clear();
    if (fileName.empty()) {
        m_strLoadFailure = "no file name was given";
        return false;
    }
    const std::string path = ResolveImageFile(fileName);
    if (path.empty()) {
        TraceLine(scope, "No file matches %s\n", fileName.c_str());
        m_strLoadFailure = fileName + ": no such file";
        return false;
    }
    // A file the memory cannot hold is refused before it is read: a huge one would take its whole size
    // in memory first.
    const std::optional<uint64_t> size = platform::RegularFileSize(path);
    // With the default limit of UINT32_MAX, a 5 GiB file is refused here without reading a byte. A
    // size that cannot be found skips this check.
    if (size && *size > MaxImageFileSize()) {
        TraceLine(scope, "%s : not a file the memory holds\n", path.c_str());
        m_strLoadFailure =
            platform::StrPrintf("%s: the image is larger than the memory holds (%llu bytes)", path.c_str(),
                                static_cast<unsigned long long>(MaxImageFileSize()));
        return false;
    }
    // No size means the file is not taken as a regular file, so it is not read and the load fails
    // below.
    std::optional<std::vector<uint8_t>> bytes = size ? platform::ReadWholeFile(path) : std::nullopt;
    // Checked again after reading, as the file may have grown between the size query and the read.
    if (!bytes || bytes->size() > MaxImageFileSize()) {
        TraceLine(scope, "Cannot read %s\n", path.c_str());
        m_strLoadFailure = path + ": the file cannot be read";
        return false;
    }
    Replace(image, *bytes);
    TraceLine(scope, "%s : %u bytes\n", path.c_str(), image.size);
    // An empty file still replaces the image, which releases it, and the load counts as failed.
    if (image.size == 0)
        m_strLoadFailure = path + ": the file is empty";
    return image.size != 0;
}

bool CMpConfig::LoadUploadFile() {
    return LoadFile(m_strUploadFile, Upload(), "CMpConfig::LoadUploadFile");
}

bool CMpConfig::LoadDownloadFile() {
    return LoadFile(m_strDownloadFile, Download(), "CMpConfig::LoadDownloadFile");
}

void CMpConfig::SetUploadImage(std::span<const uint8_t> bytes) {
    Replace(Upload(), bytes);
}

void CMpConfig::SetDownloadImage(std::span<const uint8_t> bytes) {
    Replace(Download(), bytes);
}

bool CMpConfig::AllocUploadImage(uint32_t size, uint8_t fill) {
    // The old image goes first, so the upload image is empty rather than the old one when the
    // allocation fails or size is 0.
    Replace(Upload(), {});
    if (size == 0)
        return true;
    // nothrow new turns an allocation failure into a null pointer and a false result rather than
    // an exception.
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size]);
    if (!data)
        return false;
    std::memset(data.get(), fill, size);
    m_pDataUp = std::move(data);
    m_dwDataUpSize = size;
    return true;
}

bool CMpConfig::AllocWorkBuffers(uint32_t n) {
    m_pWorkBuf1.reset();
    m_pWorkBuf2.reset();
    m_dwWorkBufSize = 0;
    // Both are allocated before either is kept. If one fails, the other is freed by its
    // unique_ptr, leaving both buffers null and the size 0. An n of 0 gives two zero-length
    // buffers and true.
    std::unique_ptr<uint8_t[]> first(new (std::nothrow) uint8_t[n]);
    std::unique_ptr<uint8_t[]> second(new (std::nothrow) uint8_t[n]);
    if (!first || !second)
        return false;
    m_pWorkBuf1 = std::move(first);
    m_pWorkBuf2 = std::move(second);
    m_dwWorkBufSize = n;
    return true;
}

void CMpConfig::ReleaseBuffers() {
    Replace(Upload(), {});
    Replace(Download(), {});
    m_pWorkBuf1.reset();
    m_pWorkBuf2.reset();
    m_dwWorkBufSize = 0;
    m_strUploadFile.clear();
    m_strDownloadFile.clear();
}

bool CMpConfig::LocateVendorArea(const uint8_t* image, bool bApplyPreOffset, uint8_t byPreOffset) {
    // Only the exact start of one of the two images is taken. A null pointer or a pointer into the
    // middle of a buffer returns false without touching either vendor pointer.
    if (image == nullptr || (image != m_pDataUp.get() && image != m_pDataDown.get()))
        return false;
    Image target = image == m_pDataUp.get() ? Upload() : Download();
    std::optional<size_t> offset =
        FindInfoBlock(target.data.get(), target.size, bApplyPreOffset, byPreOffset);
    // A miss clears the vendor pointer, so the window falls back to the whole image.
    target.vendor = offset ? target.data.get() + *offset : nullptr;
    return offset.has_value();
}

void CMpConfig::LoadDefaultImage(const CIcTypeIni& icTypeIni) {
    TraceScope scope("CMpConfig::LoadDefaultImage", kTraceDevice);
    uint16_t id = 0;
    // An id of 0 counts as no default image and leads to the 0xFF fill below.
    if (!icTypeIni.m_IniFileNames.empty() && icTypeIni.GetDefaultImageId(id) && id != 0) {
        std::span<const uint8_t> image = FindDefaultImage(id);
        TraceLine(scope, "Default image %u : %zu bytes\n", id, image.size());
        // The return follows even when no built-in image has this id, so the existing upload image
        // is then kept and not filled.
        if (!image.empty())
            SetUploadImage(image);
        return;
    }
    // Only an existing buffer is filled, and it keeps its size; without one nothing is allocated.
    if (m_pDataUp)
        std::fill_n(m_pDataUp.get(), m_dwDataUpSize, uint8_t{0xFF});
}

#pragma once

#include <array>

// The names of the operations the history records (OperationRecord::operation): the command line's,
// the dialogs' and the backup before a write. quillix-history's --operation takes these.
namespace HistoryOp {
inline constexpr char kWrite[] = "write";
inline constexpr char kRead[] = "read";
inline constexpr char kReadText[] = "read-text";
inline constexpr char kErase[] = "erase";
inline constexpr char kEraseNoReset[] = "erase-no-reset";
inline constexpr char kUpdate[] = "update";
inline constexpr char kDownload[] = "download";
inline constexpr char kUpdateFirmware[] = "update-firmware";
inline constexpr char kCheckDevice[] = "check-device";
inline constexpr char kGetFwVersion[] = "get-fw-version";
inline constexpr char kBackup[] = "backup";

inline constexpr std::array<const char*, 11> kAll = {kWrite,        kRead,         kReadText, kErase,
                                                     kEraseNoReset, kUpdate,       kDownload, kUpdateFirmware,
                                                     kCheckDevice,  kGetFwVersion, kBackup};
} // namespace HistoryOp

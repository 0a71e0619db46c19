/*
 * Keeps one failure code and its detail text under a mutex, so only the latest SetFailureDetail
 * call is answered.
 */
#include "core/FailureDetail.h"

#include "model/Messages.h"

#include <mutex>

namespace {

std::mutex g_detailLock;
ResultCode g_dwDetailCode = 0;
std::string g_strDetail;

} // namespace

void SetFailureDetail(ResultCode code, const std::string& detail) {
    std::lock_guard lock(g_detailLock);
    g_dwDetailCode = code;
    g_strDetail = detail;
}

std::string FailureDetailFor(ResultCode code) {
    std::lock_guard lock(g_detailLock);
    // Asking for any other code gives an empty text: a detail set for code 5 and asked for with
    // code 6 returns nothing.
    return code == g_dwDetailCode ? g_strDetail : std::string();
}

std::string MessageWithDetail(ResultCode code) {
    const std::string detail = FailureDetailFor(code);
    const std::string message = LoadMessage(code);
    return detail.empty() ? message : message + "\n\n" + detail;
}

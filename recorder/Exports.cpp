// The exports of the recording library: every export of the reader library, defined from the rows of
// readerlib/VrkCalls.h, each passing its call on to the vendor's library through the recorder.
#ifdef _WIN32
#define QDCRLIB_API __declspec(dllexport)
#else
#define QDCRLIB_API __attribute__((visibility("default")))
#endif
#include "readerlib/VrkCalls.h"

#include "recorder/Recorder.h"

#define QUILLIX_RECORDER_EXPORT(name, ...)                                                                   \
    extern "C" uint32_t name(QUILLIX_VRK_PARAMS(__VA_ARGS__)) {                                              \
        return recorder::Recorder::Instance().Call(                                                          \
            VrkCall::name, QUILLIX_VRK_RAW(__VA_ARGS__), [&](void* entry) {                                  \
                return reinterpret_cast<PFN_##name>(entry)(QUILLIX_VRK_NAMES(__VA_ARGS__));                  \
            });                                                                                              \
    }

QUILLIX_VRK_CALLS(QUILLIX_RECORDER_EXPORT)
QUILLIX_VRK_TREE_CALLS(QUILLIX_RECORDER_EXPORT)

#undef QUILLIX_RECORDER_EXPORT

extern "C" uint32_t QdCRLibIsReady(void) {
    return recorder::Recorder::Instance().Ready() ? 1 : 0;
}

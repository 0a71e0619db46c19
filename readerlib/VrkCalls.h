/*
 * Each row of the call lists is expanded several times by X macros: into the VrkCall enumerators,
 * into the kVrkCallShapes table, and, in including files, into parameter lists, argument names and
 * raw-argument arrays. The enum and the table expand the same two lists in the same order, so a
 * VrkCall value is the index of its shape. At a call, VrkRaw wraps each argument into a VrkRawArg,
 * and VrkArgBytes and VrkShownLength read those values through the shape's rules to size each
 * buffer. A static_assert compares the entry rows with QUILLIX_VRK_ENTRIES at compile time.
 */
#pragma once

// How each reader-library export passes its data, one row per export: which arguments are plain
// values, which point to bytes the call reads or fills, and how many bytes those are, from the buffer
// sizes the interface documents. The recording library and the simulator's replay go by these rows,
// and both define their exports from them, so neither can drift from readerlib/QdCRLibApi.h.
#include "readerlib/QdCRLibApi.h"
#include "readerlib/VrkEntries.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

// Handle and Value carry no bytes; In, Out and InOut are the pointer kinds that VrkArgBytes sizes.
enum class VrkArgKind : uint8_t {
    Handle, // the device handle, a number the journal does not show
    Value,  // a number
    In,     // points to bytes the call reads
    Out,    // points to bytes the call fills
    InOut,  // points to bytes the call reads and may change
};

// One argument. A pointer covers `fixed` bytes, or the value of argument `count` times `unit`, cut
// to the value of argument `capacity` when there is one (the buffer length the caller states). The
// journal shows a pointer as buf[LENGTH] (LENGTH: the capacity, else the count), or, when
// `valueWidth` is 2 or 4, as & and the value of that width it points to.
struct VrkArg {
    // Value by default, so the unused tail of a shape's six-slot args array, left out of the
    // braces, reads as a plain number.
    VrkArgKind kind = VrkArgKind::Value;
    // Index of the argument that holds the element count, or -1 when the pointer covers `fixed`
    // bytes instead.
    int8_t count = -1;
    // Index of the argument that holds the caller's buffer length, or -1 when there is none; a
    // smaller capacity cuts the counted size.
    int8_t capacity = -1;
    // Bytes per counted element: 1 for byte buffers, 2 for the 16-bit word buffers.
    uint8_t unit = 1;
    // Byte size used only when count is -1; the 32-bit value pointers set it to 4.
    uint8_t fixed = 0;
    // 2 or 4 makes the journal print the pointed-to value of that width; 0 keeps the buf[LENGTH]
    // form.
    uint8_t valueWidth = 0;
};

namespace vrkarg {
// Shared rules named in the rows; QUILLIX_VRK_RULE_ prefixes each rule with vrkarg::, so a row's
// Dev resolves to this object.
inline constexpr VrkArg Dev{VrkArgKind::Handle};
inline constexpr VrkArg Val{VrkArgKind::Value};
// A 32-bit value the call fills, or one it reads and may change (the open entries' index).
inline constexpr VrkArg OutValue{VrkArgKind::Out, -1, -1, 1, 4, 4};
// Same four fixed bytes as OutValue but of kind InOut, so both VrkReadsBytes and VrkFillsBytes
// hold for it.
inline constexpr VrkArg InOutValue{VrkArgKind::InOut, -1, -1, 1, 4, 4};
// `count` and `capacity` are argument indexes, not sizes: InBytes(2, 4) takes argument 2 as the
// length and argument 4 as the cap.
constexpr VrkArg InBytes(int8_t count, int8_t capacity = -1) {
    return {VrkArgKind::In, count, capacity, 1, 0, 0};
}
// Sized by the same index rules as InBytes, for a buffer the call fills.
constexpr VrkArg OutBytes(int8_t count, int8_t capacity = -1) {
    return {VrkArgKind::Out, count, capacity, 1, 0, 0};
}
// 16-bit values: `count` values, cut to `capacity` bytes; shown as the first value.
constexpr VrkArg InWords(int8_t count, int8_t capacity) {
    // unit 2 doubles the counted values into bytes before the capacity cut.
    return {VrkArgKind::In, count, capacity, 2, 0, 2};
}
constexpr VrkArg OutWords(int8_t count, int8_t capacity) {
    return {VrkArgKind::Out, count, capacity, 2, 0, 2};
}
} // namespace vrkarg

// The rows: X(name, (type, rule), ...), one pair per parameter. The 63 entries in slot order, the
// same as QUILLIX_VRK_ENTRIES (checked below).
#define QUILLIX_VRK_CALLS(X)                                                                                 \
    X(QDOpenVrkUsbDisk, (uint32_t*, InOutValue))                                                             \
    X(QDOpenVrkUsbStor, (uint32_t*, InOutValue))                                                             \
    X(QDOpenVrkUsbCdrom, (uint32_t*, InOutValue))                                                            \
    X(QDOpenVrkPcieDisk, (uint32_t*, InOutValue))                                                            \
    X(QDOpenVrkPcieStor, (uint32_t*, InOutValue))                                                            \
    X(QDClose, (uint32_t, Dev))                                                                              \
    X(QDGetHandleInst, (uint32_t, Dev))                                                                      \
    X(QDGetInstHandle, (uint32_t, Val))                                                                      \
    X(QDReadStatus, (uint32_t, Dev), (uint8_t*, OutBytes(2)), (uint32_t, Val))                               \
    X(QDPpStatus, (uint32_t, Dev), (uint8_t*, OutBytes(2)), (uint32_t, Val))                                 \
    X(QDInquiry, (uint32_t, Dev), (uint8_t*, OutBytes(2)), (uint32_t, Val))                                  \
    X(QDResetRom, (uint32_t, Dev), (uint8_t*, InBytes(2)), (uint32_t, Val))                                  \
    X(QDSwReset, (uint32_t, Dev), (uint8_t*, InBytes(2)), (uint32_t, Val))                                   \
    X(QDWriteFlash, (uint32_t, Dev), (uint16_t, Val), (uint16_t, Val), (const uint8_t*, InBytes(2, 4)),      \
      (uint32_t, Val))                                                                                       \
    X(QDReadFlash, (uint32_t, Dev), (uint16_t, Val), (uint16_t, Val), (uint8_t*, OutBytes(2, 4)),            \
      (uint32_t, Val))                                                                                       \
    X(QDEraseFlash, (uint32_t, Dev), (uint32_t, Val))                                                        \
    X(QDRst2FlashCode, (uint32_t, Dev), (uint8_t, Val))                                                      \
    X(QDWriteFlash2, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val), (const uint8_t*, InBytes(2, 4)),     \
      (uint32_t, Val))                                                                                       \
    X(QDReadFlash2, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val), (uint8_t*, OutBytes(2, 4)),           \
      (uint32_t, Val))                                                                                       \
    X(QDEraseFlash2, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val))                                      \
    X(QDReadEeprom, (uint32_t, Dev), (uint16_t, Val), (uint8_t*, OutBytes(1, 3)), (uint16_t, Val))           \
    X(QDWriteEeprom, (uint32_t, Dev), (uint16_t, Val), (const uint8_t*, InBytes(1, 3)), (uint16_t, Val))     \
    X(QDReadEeprom2, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val), (uint8_t*, OutBytes(2, 4)),          \
      (uint32_t, Val))                                                                                       \
    X(QDWriteEeprom2, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val), (const uint8_t*, InBytes(2, 4)),    \
      (uint32_t, Val))                                                                                       \
    X(QDEraseEeprom2, (uint32_t, Dev))                                                                       \
    X(QDReadEfuse, (uint32_t, Dev), (uint8_t, Val), (uint8_t, Val), (uint8_t*, OutBytes(2)))                 \
    X(QDWriteEfuse, (uint32_t, Dev), (uint8_t, Val), (uint8_t, Val), (const uint8_t*, InBytes(2)))           \
    X(QDReadLdo, (uint32_t, Dev), (uint8_t*, OutBytes(2)), (uint32_t, Val))                                  \
    X(QDWriteLdo, (uint32_t, Dev), (uint8_t, Val))                                                           \
    X(QDReadMem, (uint32_t, Dev), (uint16_t, Val), (uint16_t, Val), (uint8_t*, OutBytes(2, 4)),              \
      (uint32_t, Val))                                                                                       \
    X(QDWriteMem, (uint32_t, Dev), (uint16_t, Val), (uint16_t, Val), (const uint8_t*, InBytes(2, 4)),        \
      (uint32_t, Val))                                                                                       \
    X(QDGetLunDrive, (uint32_t, Dev), (uint8_t, Val), (char*, OutBytes(3)), (uint32_t, Val))                 \
    X(QDDmGetPID, (uint32_t, Dev), (uint32_t*, OutValue))                                                    \
    X(QDDmEraseFlash, (uint32_t, Dev))                                                                       \
    X(QDDmWriteFlashWithRetry, (uint32_t, Dev), (const uint8_t*, InBytes(2)), (uint32_t, Val))               \
    X(QDDmVerifyFlashWithRetry, (uint32_t, Dev), (const uint8_t*, InBytes(2)), (uint32_t, Val))              \
    X(QDDmWriteFlash, (uint32_t, Dev), (const uint8_t*, InBytes(2)), (uint32_t, Val))                        \
    X(QDDmVerifyFlash, (uint32_t, Dev), (const uint8_t*, InBytes(2)), (uint32_t, Val))                       \
    X(QDDmResetFlash, (uint32_t, Dev))                                                                       \
    X(QDDmResetRom, (uint32_t, Dev))                                                                         \
    X(GetUsbCRInfos)                                                                                         \
    X(GetUsbCRCount)                                                                                         \
    X(GetOneUsbCRInfo, (uint32_t, Val), (uint8_t*, OutBytes(2)), (uint32_t, Val))                            \
    X(ReleaseCRInfos)                                                                                        \
    X(QDReadRom, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val), (uint8_t*, OutBytes(2, 4)),              \
      (uint32_t, Val))                                                                                       \
    X(QDGetLocation, (uint32_t, Dev), (uint32_t*, OutValue), (uint32_t*, OutValue))                          \
    X(Qd_GetReaderInst, (uint32_t, Dev), (uint32_t*, OutValue))                                              \
    X(QDSleInit, (uint32_t, Dev))                                                                            \
    X(QDSleUninit, (uint32_t, Dev))                                                                          \
    X(QDSleGetCardType, (uint32_t, Dev), (uint32_t*, OutValue))                                              \
    X(QDSle4442Read, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val), (uint8_t*, OutBytes(2, 4)),          \
      (uint32_t, Val))                                                                                       \
    X(QDSle4442Write, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val), (const uint8_t*, InBytes(2, 4)),    \
      (uint32_t, Val))                                                                                       \
    X(QDSle4442VerifyPSC, (uint32_t, Dev), (const uint8_t*, InBytes(2)), (uint32_t, Val))                    \
    X(QDSle4442ChangePSC, (uint32_t, Dev), (const uint8_t*, InBytes(2)), (uint32_t, Val))                    \
    X(QDSle4428Read, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val), (uint8_t*, OutBytes(2, 4)),          \
      (uint32_t, Val))                                                                                       \
    X(QDSle4428Write, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val), (const uint8_t*, InBytes(2, 4)),    \
      (uint32_t, Val))                                                                                       \
    X(QDSle4428VerifyPSC, (uint32_t, Dev), (const uint8_t*, InBytes(2)), (uint32_t, Val))                    \
    X(QDSle4428ChangePSC, (uint32_t, Dev), (const uint8_t*, InBytes(2)), (uint32_t, Val))                    \
    X(QDGetBusWidth, (uint32_t, Dev), (uint32_t*, OutValue))                                                 \
    X(QDSetScsiOpLun, (uint32_t, Dev), (uint8_t, Val))                                                       \
    X(QDGetPath, (uint32_t, Dev), (char*, OutBytes(2)), (uint32_t, Val))                                     \
    X(QDPhyRead, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val), (uint32_t, Val),                         \
      (uint16_t*, OutWords(3, 5)), (uint32_t, Val))                                                          \
    X(QDPhyWrite, (uint32_t, Dev), (uint32_t, Val), (uint32_t, Val), (uint32_t, Val),                        \
      (const uint16_t*, InWords(3, 5)), (uint32_t, Val))

// The optional device-tree exports, after the entries.
#define QUILLIX_VRK_TREE_CALLS(X)                                                                            \
    X(QdSimGetParentInst, (uint32_t, Val), (uint32_t*, OutValue))                                            \
    X(QdSimEnumHubs, (uint32_t, Val), (uint32_t*, OutValue), (uint32_t*, OutValue), (uint32_t*, OutValue))   \
    X(QdSimGetPortDevice, (uint32_t, Val), (uint32_t, Val), (uint32_t*, OutValue))                           \
    X(QdSimGetChangeCount)                                                                                   \
    X(QdSimGetDeviceEvent, (uint32_t, Val), (uint32_t*, OutValue), (uint32_t*, OutValue))

// Helpers that turn a row's (type, rule) pairs into a parameter list, argument names and rules.
#define QUILLIX_VRK_CAT_(a, b) a##b
// Two levels, so that arguments such as a QUILLIX_VRK_COUNT call are expanded before ## pastes
// them.
#define QUILLIX_VRK_CAT(a, b) QUILLIX_VRK_CAT_(a, b)
// Picks the seventh argument: the pairs push the descending numbers to the right, so the number
// that lands in slot n is the pair count.
#define QUILLIX_VRK_COUNT_(p1, p2, p3, p4, p5, p6, n, ...) n
// Worked example: COUNT((a,b),(c,d)) becomes COUNT_((a,b),(c,d), 6,5,4,3,2,1,0) and n is 2; with
// no pairs __VA_OPT__ drops the comma, the list starts at 6 and n is 0. Rows hold at most six
// pairs.
#define QUILLIX_VRK_COUNT(...) QUILLIX_VRK_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 6, 5, 4, 3, 2, 1, 0)
#define QUILLIX_VRK_TYPE_(type, rule) type
#define QUILLIX_VRK_RULE_(type, rule) vrkarg::rule
// The pair's own parentheses become the argument list of TYPE_, so (uint8_t*, OutBytes(2)) yields
// uint8_t*; RULE does the same for the rule.
#define QUILLIX_VRK_TYPE(pair) QUILLIX_VRK_TYPE_ pair
#define QUILLIX_VRK_RULE(pair) QUILLIX_VRK_RULE_ pair

// No pairs gives a (void) parameter list, matching the entries such as GetUsbCRCount; otherwise
// the parameters are named a0 to a5 in order.
#define QUILLIX_VRK_PARAMS_0() void
#define QUILLIX_VRK_PARAMS_1(p0) QUILLIX_VRK_TYPE(p0) a0
#define QUILLIX_VRK_PARAMS_2(p0, p1) QUILLIX_VRK_PARAMS_1(p0), QUILLIX_VRK_TYPE(p1) a1
#define QUILLIX_VRK_PARAMS_3(p0, p1, p2) QUILLIX_VRK_PARAMS_2(p0, p1), QUILLIX_VRK_TYPE(p2) a2
#define QUILLIX_VRK_PARAMS_4(p0, p1, p2, p3) QUILLIX_VRK_PARAMS_3(p0, p1, p2), QUILLIX_VRK_TYPE(p3) a3
#define QUILLIX_VRK_PARAMS_5(p0, p1, p2, p3, p4) QUILLIX_VRK_PARAMS_4(p0, p1, p2, p3), QUILLIX_VRK_TYPE(p4) a4
#define QUILLIX_VRK_PARAMS_6(p0, p1, p2, p3, p4, p5)                                                         \
    QUILLIX_VRK_PARAMS_5(p0, p1, p2, p3, p4), QUILLIX_VRK_TYPE(p5) a5
// The parameter list of a row's function: "uint32_t a0, uint8_t* a1, ..." or "void".
#define QUILLIX_VRK_PARAMS(...)                                                                              \
    QUILLIX_VRK_CAT(QUILLIX_VRK_PARAMS_, QUILLIX_VRK_COUNT(__VA_ARGS__))(__VA_ARGS__)

// Names only, chosen by pair count; the pair contents are ignored.
#define QUILLIX_VRK_NAMES_0()
#define QUILLIX_VRK_NAMES_1(p0) a0
#define QUILLIX_VRK_NAMES_2(p0, p1) a0, a1
#define QUILLIX_VRK_NAMES_3(p0, p1, p2) a0, a1, a2
#define QUILLIX_VRK_NAMES_4(p0, p1, p2, p3) a0, a1, a2, a3
#define QUILLIX_VRK_NAMES_5(p0, p1, p2, p3, p4) a0, a1, a2, a3, a4
#define QUILLIX_VRK_NAMES_6(p0, p1, p2, p3, p4, p5) a0, a1, a2, a3, a4, a5
// The argument names of a row's function, to pass them on: "a0, a1, ...".
#define QUILLIX_VRK_NAMES(...)                                                                               \
    QUILLIX_VRK_CAT(QUILLIX_VRK_NAMES_, QUILLIX_VRK_COUNT(__VA_ARGS__))(__VA_ARGS__)

// Each argument goes through VrkRaw, so pointers and numbers of every width end up in the same
// VrkRawArg form.
#define QUILLIX_VRK_RAW_0()
#define QUILLIX_VRK_RAW_1(p0) VrkRaw(a0)
#define QUILLIX_VRK_RAW_2(p0, p1) VrkRaw(a0), VrkRaw(a1)
#define QUILLIX_VRK_RAW_3(p0, p1, p2) VrkRaw(a0), VrkRaw(a1), VrkRaw(a2)
#define QUILLIX_VRK_RAW_4(p0, p1, p2, p3) VrkRaw(a0), VrkRaw(a1), VrkRaw(a2), VrkRaw(a3)
#define QUILLIX_VRK_RAW_5(p0, p1, p2, p3, p4) VrkRaw(a0), VrkRaw(a1), VrkRaw(a2), VrkRaw(a3), VrkRaw(a4)
// At most six VrkRaw calls, one per parameter; the array size comes from the same pair count.
#define QUILLIX_VRK_RAW_6(p0, p1, p2, p3, p4, p5)                                                            \
    VrkRaw(a0), VrkRaw(a1), VrkRaw(a2), VrkRaw(a3), VrkRaw(a4), VrkRaw(a5)
// The arguments of a row's function as a std::array of VrkRawArg.
#define QUILLIX_VRK_RAW(...)                                                                                 \
    std::array<VrkRawArg, QUILLIX_VRK_COUNT(__VA_ARGS__)> {                                                  \
        QUILLIX_VRK_CAT(QUILLIX_VRK_RAW_, QUILLIX_VRK_COUNT(__VA_ARGS__))(__VA_ARGS__)                       \
    }

// Rules in parameter order; they fill the front of a shape's args array.
#define QUILLIX_VRK_RULES_0()
#define QUILLIX_VRK_RULES_1(p0) QUILLIX_VRK_RULE(p0)
#define QUILLIX_VRK_RULES_2(p0, p1) QUILLIX_VRK_RULES_1(p0), QUILLIX_VRK_RULE(p1)
#define QUILLIX_VRK_RULES_3(p0, p1, p2) QUILLIX_VRK_RULES_2(p0, p1), QUILLIX_VRK_RULE(p2)
#define QUILLIX_VRK_RULES_4(p0, p1, p2, p3) QUILLIX_VRK_RULES_3(p0, p1, p2), QUILLIX_VRK_RULE(p3)
#define QUILLIX_VRK_RULES_5(p0, p1, p2, p3, p4) QUILLIX_VRK_RULES_4(p0, p1, p2, p3), QUILLIX_VRK_RULE(p4)
#define QUILLIX_VRK_RULES_6(p0, p1, p2, p3, p4, p5)                                                          \
    QUILLIX_VRK_RULES_5(p0, p1, p2, p3, p4), QUILLIX_VRK_RULE(p5)
// Used only by the shape table, whose braces then hold argCount rule objects.
#define QUILLIX_VRK_RULES(...)                                                                               \
    QUILLIX_VRK_CAT(QUILLIX_VRK_RULES_, QUILLIX_VRK_COUNT(__VA_ARGS__))(__VA_ARGS__)

// Every export of the rows, entries first: VrkCall::QDReadStatus and so on.
enum class VrkCall : uint8_t {
// Only the name is taken, so the enumerators run entries first and device-tree exports after, in
// row order.
#define QUILLIX_VRK_CALL_ID(name, ...) name,
    QUILLIX_VRK_CALLS(QUILLIX_VRK_CALL_ID) QUILLIX_VRK_TREE_CALLS(QUILLIX_VRK_CALL_ID)
#undef QUILLIX_VRK_CALL_ID
};

// Matches the largest pair count QUILLIX_VRK_COUNT can return and the highest PARAMS_, NAMES_,
// RAW_ and RULES_ variants.
inline constexpr size_t kVrkMaxArgs = 6;

// The static description of one export, reached through VrkShape or FindVrkCall.
struct VrkCallShape {
    std::string_view name;
    // Number of leading args that belong to the export; slots from argCount on hold default Value
    // rules.
    size_t argCount;
    std::array<VrkArg, kVrkMaxArgs> args;
    bool deviceTree; // one of the optional device-tree exports
};

// One shape per VrkCall enumerator, in the same order; the row name is stringified so shapes can
// be found by name.
inline constexpr VrkCallShape kVrkCallShapes[] = {
#define QUILLIX_VRK_SHAPE(name, ...)                                                                         \
    {#name, QUILLIX_VRK_COUNT(__VA_ARGS__), {QUILLIX_VRK_RULES(__VA_ARGS__)}, false},
#define QUILLIX_VRK_TREE_SHAPE(name, ...)                                                                    \
    {#name, QUILLIX_VRK_COUNT(__VA_ARGS__), {QUILLIX_VRK_RULES(__VA_ARGS__)}, true},
    QUILLIX_VRK_CALLS(QUILLIX_VRK_SHAPE) QUILLIX_VRK_TREE_CALLS(QUILLIX_VRK_TREE_SHAPE)
#undef QUILLIX_VRK_SHAPE
#undef QUILLIX_VRK_TREE_SHAPE
};

// Indexes the table by the enumerator's value, which is valid because both expand the same lists
// in the same order.
constexpr const VrkCallShape& VrkShape(VrkCall call) {
    return kVrkCallShapes[static_cast<size_t>(call)];
}

// The shape of the export of that exact name, or null.
constexpr const VrkCallShape* FindVrkCall(std::string_view name) {
    // Linear scan, usable in constant expressions; the first exact, case-sensitive match wins.
    for (const VrkCallShape& shape : kVrkCallShapes)
        if (shape.name == name)
            return &shape;
    return nullptr;
}

namespace vrkcheck {
// Entry rows carry three fields; only the name is kept here, for the order check below.
inline constexpr std::string_view kEntryNames[] = {
#define QUILLIX_VRK_ENTRY_NAME(name, used, effect) #name,
    QUILLIX_VRK_ENTRIES(QUILLIX_VRK_ENTRY_NAME)
#undef QUILLIX_VRK_ENTRY_NAME
};
// Each position below the entry count must hold a non-tree shape with the same name.
constexpr bool RowsMatchEntries() {
    for (size_t i = 0; i < std::size(kEntryNames); ++i)
        if (kVrkCallShapes[i].deviceTree || kVrkCallShapes[i].name != kEntryNames[i])
            return false;
    // The shape right after the entries must be a device-tree one, so no extra entry row sits in
    // the call list. If the entry list reached past the table's end, that read would not be a
    // constant expression and the build would stop.
    return !kVrkCallShapes[std::size(kEntryNames)].name.empty() &&
           kVrkCallShapes[std::size(kEntryNames)].deviceTree;
}
} // namespace vrkcheck
// Evaluated at compile time, so a reordered, renamed or missing row stops the build.
static_assert(vrkcheck::RowsMatchEntries(),
              "QUILLIX_VRK_CALLS must list the entries of QUILLIX_VRK_ENTRIES in order");

// One argument of a call as it was made: a number, or a pointer.
struct VrkRawArg {
    // Exactly one field is set: value for numbers, pointer for pointers, as VrkRaw fills them.
    uint64_t value = 0;
    void* pointer = nullptr;
};

// Numbers are widened to 64 bits, so a uint8_t 5 becomes value 5; pointers lose const to fit the
// single void* field and keep value 0.
template <typename T> VrkRawArg VrkRaw(T argument) {
    if constexpr (std::is_pointer_v<T>)
        return {0, const_cast<void*>(static_cast<const void*>(argument))};
    else
        return {static_cast<uint64_t>(argument), nullptr};
}

// How many bytes pointer argument `index` covers in this call (0 for a null pointer or a number).
inline uint64_t VrkArgBytes(const VrkCallShape& shape, size_t index, std::span<const VrkRawArg> args) {
    // Worked example for QDPhyRead's OutWords(3, 5): argument 3 gives 4 values, times unit 2 is 8
    // bytes; argument 5 states 6, so 6 bytes are covered.
    const VrkArg& arg = shape.args[index];
    if (arg.kind == VrkArgKind::Handle || arg.kind == VrkArgKind::Value || !args[index].pointer)
        return 0;
    // Without a count index, the rule's fixed size is used: 4 for OutValue and InOutValue.
    uint64_t bytes = arg.count >= 0 ? args[static_cast<size_t>(arg.count)].value * arg.unit : arg.fixed;
    // The cut only shrinks: a stated capacity larger than the counted size leaves that size.
    if (arg.capacity >= 0 && args[static_cast<size_t>(arg.capacity)].value < bytes)
        bytes = args[static_cast<size_t>(arg.capacity)].value;
    return bytes;
}

// The buffer length the journal shows for pointer argument `index`: the caller's stated capacity,
// else the count.
inline uint64_t VrkShownLength(const VrkCallShape& shape, size_t index, std::span<const VrkRawArg> args) {
    // Unlike VrkArgBytes, there is no unit multiply and no minimum: for QDReadFlash with length
    // 512 and bufferLength 256 it shows 256. It checks neither the pointer nor the kind; a Handle
    // or Value rule has neither index and gives fixed 0.
    const VrkArg& arg = shape.args[index];
    if (arg.capacity >= 0)
        return args[static_cast<size_t>(arg.capacity)].value;
    return arg.count >= 0 ? args[static_cast<size_t>(arg.count)].value : arg.fixed;
}

// Decides which pointer arguments carry bytes into the call; Handle and Value never do.
inline bool VrkReadsBytes(const VrkArg& arg) {
    return arg.kind == VrkArgKind::In || arg.kind == VrkArgKind::InOut;
}

inline bool VrkFillsBytes(const VrkArg& arg) {
    return arg.kind == VrkArgKind::Out || arg.kind == VrkArgKind::InOut;
}

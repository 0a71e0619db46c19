/*
 * Answers the device-tree queries for a vendor library that lacks them, using the system's tree,
 * which is looked up once and cached. Each answer checks its arguments, asks the tree, and writes
 * the values into the caller's output pointers. When there is no tree, when pinning this module
 * fails, or when an output pointer is null, the answer is 0.
 */
#include "recorder/SystemTreeAnswers.h"

#include "platform/DeviceTree.h"
#include "platform/DynamicLibrary.h"
#include "platform/SystemDeviceTree.h"

#include <vector>

namespace recorder {

namespace {

// The output pointer of argument `index`, read as a 32-bit slot.
uint32_t* Out(std::span<const VrkRawArg> args, size_t index) {
    return static_cast<uint32_t*>(args[index].pointer);
}

// The system's tree, once; it hands the system callbacks into this library, which therefore stays
// loaded from then on.
platform::IDeviceTree* SystemTree() {
    // Static local, so the lookup and the pinning run once even with several threads. If this
    // module cannot be pinned, the tree is treated as absent, because its callbacks would point
    // into code that could be unloaded.
    static platform::IDeviceTree* tree = [] {
        platform::IDeviceTree* system = platform::SystemDeviceTree();
        if (system && !platform::PinModuleOf(reinterpret_cast<const void*>(&SystemTreeAnswer)))
            return static_cast<platform::IDeviceTree*>(nullptr);
        return system;
    }();
    return tree;
}

// Sets every output that the call was given; false when one is missing.
bool SetOutputs(std::span<const VrkRawArg> args, size_t first, std::initializer_list<uint32_t> values) {
    // Every pointer is checked before any is written, so a call missing one output gets 0 with
    // none of its outputs changed.
    for (size_t i = first; i < first + values.size(); ++i)
        if (!args[i].pointer)
            return false;
    size_t i = first;
    for (uint32_t value : values)
        *Out(args, i++) = value;
    return true;
}

} // namespace

uint32_t SystemTreeAnswer(VrkCall call, std::span<const VrkRawArg> args) {
    platform::IDeviceTree* tree = SystemTree();
    if (!tree)
        return 0;
    switch (call) {
    case VrkCall::QdSimGetParentInst: {
        uint32_t parent = 0;
        if (!tree->GetParent(static_cast<uint32_t>(args[0].value), parent))
            return 0;
        return SetOutputs(args, 1, {parent}) ? 1 : 0;
    }
    case VrkCall::QdSimEnumHubs: {
        std::vector<platform::UsbHub> hubs = tree->EnumerateHubs();
        // args[0] is a 0-based hub index: with 2 hubs, index 2 answers 0.
        if (args[0].value >= hubs.size())
            return 0;
        const platform::UsbHub& hub = hubs[static_cast<size_t>(args[0].value)];
        return SetOutputs(args, 1,
                          {hub.dwInstance, hub.bHighSpeed ? 1u : 0u,
                           static_cast<uint32_t>(hub.portInstances.size())})
                   ? 1
                   : 0;
    }
    case VrkCall::QdSimGetPortDevice:
        for (const platform::UsbHub& hub : tree->EnumerateHubs()) {
            if (hub.dwInstance != args[0].value)
                continue;
            const uint64_t port = args[1].value;
            // Ports are numbered from 1, and an instance of 0 marks an empty port; port 3 reads
            // portInstances[2].
            if (port == 0 || port > hub.portInstances.size() || hub.portInstances[port - 1] == 0)
                return 0;
            return SetOutputs(args, 2, {hub.portInstances[port - 1]}) ? 1 : 0;
        }
        return 0;
    case VrkCall::QdSimGetChangeCount:
        // The change count itself is the result, not a 1/0 success flag.
        return tree->ChangeCount();
    case VrkCall::QdSimGetDeviceEvent: {
        bool arrived = false;
        uint32_t device = 0;
        if (!tree->GetDeviceEvent(static_cast<uint32_t>(args[0].value), arrived, device))
            return 0;
        return SetOutputs(args, 1, {arrived ? 1u : 0u, device}) ? 1 : 0;
    }
    default:
        return 0;
    }
}

} // namespace recorder

/*
 * Matches the readers that a session lists to ports of high-speed USB hubs, then hands them to
 * AssignSockets. HighSpeedPorts flattens the hub list into the non-hub devices found on high-speed
 * hub ports. AttachToPorts walks each reader up the device tree through the parent lookup until it
 * reaches one of those port devices. FindStationReaders chains hub enumeration, these two steps
 * and socket assignment, and writes one trace line per attached reader.
 */
#include "ui/update/StationFinder.h"

#include "device/VrkFun.h"
#include "model/TraceLog.h"

#include <algorithm>

namespace {

// More readers than sockets are never looked at.
constexpr size_t kMaxReaders = kStationSockets;
// A device tree deeper than this is taken as broken.
constexpr int kMaxTreeDepth = 32;

} // namespace

std::vector<HubPort> HighSpeedPorts(const std::vector<platform::UsbHub>& hubs) {
    // Checks with a linear search whether an instance is one of the enumerated hubs.
    auto isHub = [&](uint32_t instance) {
        return std::any_of(hubs.begin(), hubs.end(),
                           [instance](const platform::UsbHub& hub) { return hub.dwInstance == instance; });
    };
    std::vector<HubPort> ports;
    for (const platform::UsbHub& hub : hubs) {
        if (!hub.bHighSpeed)
            continue;
        // Ports are numbered from 1, so index 0 becomes port 1.
        for (size_t index = 0; index < hub.portInstances.size(); ++index) {
            const uint32_t device = hub.portInstances[index];
            // A 0 marks an empty port, and a device that is itself a hub is never a port entry.
            if (device != 0 && !isHub(device))
                ports.push_back({hub.dwInstance, static_cast<uint32_t>(index + 1), device});
        }
    }
    return ports;
}

std::vector<PortReader> AttachToPorts(const std::vector<uint32_t>& readers, const std::vector<HubPort>& ports,
                                      const ParentLookup& getParent) {
    std::vector<PortReader> attached;
    for (uint32_t reader : readers) {
        uint32_t node = reader;
        // Depth 0 checks the reader itself; each later step moves to its parent, for at most 32
        // levels.
        for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
            auto port = std::find_if(ports.begin(), ports.end(),
                                     [node](const HubPort& candidate) { return candidate.dwDevice == node; });
            if (port != ports.end()) {
                const bool taken =
                    std::any_of(attached.begin(), attached.end(), [&](const PortReader& other) {
                        return other.dwHub == port->dwHub && other.nPort == port->nPort;
                    });
                // The first reader to reach a hub port keeps it; a later reader reaching the same
                // hub and port is dropped.
                if (!taken)
                    attached.push_back({reader, port->dwHub, port->nPort});
                break;
            }
            // The lookup writes the parent into node; a failed lookup leaves the reader
            // unattached.
            if (!getParent(node, node))
                break;
        }
    }
    return attached;
}

std::vector<StationReader> FindStationReaders(const CVrkFun& session) {
    TraceScope scope("CDevFind::FindReaders", kTraceApp);
    const std::optional<std::vector<platform::UsbHub>> hubs = platform::EnumerateUsbHubs();
    if (!hubs) {
        TraceLine(scope, "No device tree\n");
        // When the device tree cannot be enumerated, no readers are returned.
        return {};
    }
    const std::vector<HubPort> ports = HighSpeedPorts(*hubs);
    // The session lists at most as many readers as there are sockets.
    const std::vector<uint32_t> readers = session.ListReaderInstances(kMaxReaders);
    const std::vector<PortReader> attached = AttachToPorts(readers, ports, platform::GetParentInstance);
    for (const PortReader& reader : attached)
        TraceLine(scope, "Reader %08X on hub %08X port %u\n", reader.dwInstance, reader.dwHub, reader.nPort);
    return AssignSockets(attached);
}

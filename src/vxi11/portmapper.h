// The core channel's entry in the system's portmapper (rpcbind), there while
// the object lives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vxi11 {

class PortmapperEntry {
public:
    // nullopt and an entry for the server at address (an IPv4 or IPv6
    // address) and port, or why there is none.
    static std::optional<std::string> Register(const std::string& address, std::uint16_t port,
                                               std::optional<PortmapperEntry>& entry);
    ~PortmapperEntry();
    PortmapperEntry(PortmapperEntry&& other) noexcept : registered_(std::exchange(other.registered_, false)) {}
    PortmapperEntry(const PortmapperEntry&) = delete;
    PortmapperEntry& operator=(const PortmapperEntry&) = delete;

private:
    PortmapperEntry() = default;
    bool registered_ = true;
};

}  // namespace vxi11

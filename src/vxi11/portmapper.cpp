#include "portmapper.h"

#include <netinet/in.h>
#include <rpc/pmap_clnt.h>

#include "vxi11_rpc.h"

namespace vxi11 {

std::optional<std::string> PortmapperEntry::Register(std::uint16_t port, std::optional<PortmapperEntry>& entry) {
    if (!pmap_set(DEVICE_CORE, DEVICE_CORE_VERSION, IPPROTO_TCP, port))
        return "the portmapper did not take the VXI-11 server: is rpcbind running, and no other VXI-11 server "
               "registered?";
    entry.emplace(PortmapperEntry());
    return std::nullopt;
}

PortmapperEntry::~PortmapperEntry() {
    if (registered_) pmap_unset(DEVICE_CORE, DEVICE_CORE_VERSION);
}

}  // namespace vxi11

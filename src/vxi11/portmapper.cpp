/*
 * Registers the core channel's address and port with rpcbind through rpcb_set, and takes the entry
 * out again when the object that stands for it is destroyed.
 */
#include "portmapper.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <rpc/rpc.h>

#include <memory>

#include "vxi11_rpc.h"

namespace vxi11 {

// rpcb_set, not pmap_set: the same entry, told the address in the caller's
// own memory (pmap_set leaves some of its own behind when the portmapper is not there).
std::optional<std::string> PortmapperEntry::Register(const std::string& address, std::uint16_t port,
                                                     std::optional<PortmapperEntry>& entry) {
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    netbuf where{};
    const char* netid = "tcp";
    if (::inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        where = {sizeof v4, sizeof v4, &v4};
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        where = {sizeof v6, sizeof v6, &v6};
        netid = "tcp6";
    } else {
        return "\"" + address + "\" is no IP address to register";
    }
    // getnetconfigent gives null for an unknown netid; unique_ptr then skips the deleter, and the
    // check below ends the registration.
    const std::unique_ptr<netconfig, decltype(&freenetconfigent)> transport(getnetconfigent(netid), freenetconfigent);
    if (!transport || !rpcb_set(DEVICE_CORE, DEVICE_CORE_VERSION, transport.get(), &where))
        return "the portmapper did not take the VXI-11 server: is rpcbind running, and no other VXI-11 server "
               "registered?";
    // The constructor is private, so a temporary is moved in. The move clears its registered_,
    // which keeps its destructor from removing the new entry.
    entry.emplace(PortmapperEntry());
    return std::nullopt;
}

PortmapperEntry::~PortmapperEntry() {
    // A null netconfig removes the entry for every transport, so the netid need not be kept.
    if (registered_) rpcb_unset(DEVICE_CORE, DEVICE_CORE_VERSION, nullptr);
}

}  // namespace vxi11

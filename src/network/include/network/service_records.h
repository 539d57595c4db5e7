// The DNS-SD services a run announces and what their records say: the names
// and TXT records that LXI discovery, lxi-tools and zeroconf browsers read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "network/network_tools.h"

namespace network {

struct ServiceRecord {
    std::string type;  // "_scpi-raw._tcp"
    std::uint16_t port;
    std::vector<std::string> txt;  // "key=value"
};

// "TALVEN Remote Control Tester on HOST (COM2)"
std::string ServiceName(std::string_view host, std::string_view portName);
// One record for each service offered, in the table's order.
std::vector<ServiceRecord> ServiceRecords(const Announcement& what);

}  // namespace network

/*
 * Turns the ports on offer into service records, driven by one constant table: a row whose port is
 * not set yields no record, and the others come out in table order.
 */
#include "network/service_records.h"

#include <optional>

#include "version/identity.h"

namespace network {

namespace {

struct ServiceRow {
    // A pointer to member, so a row can name its port before an Announcement exists, and two rows
    // can share one, as the web rows do.
    std::optional<std::uint16_t> OfferedPorts::*port;
    const char* type;
    bool identity;     // the instrument's LXI identity in the TXT record
    const char* path;  // where its HTTP document is; null: none
};

constexpr ServiceRow kServices[] = {
    {&OfferedPorts::scpi, "_scpi-raw._tcp", true, nullptr},
    {&OfferedPorts::vxi11, "_vxi-11._tcp", true, nullptr},
    {&OfferedPorts::web, "_lxi._tcp", true, "/lxi/identification"},
    {&OfferedPorts::web, "_http._tcp", false, "/"},
};

}  // namespace

std::string ServiceName(std::string_view host, std::string_view portName) { return InstanceName(host, portName); }

std::vector<ServiceRecord> ServiceRecords(const Announcement& what) {
    std::vector<ServiceRecord> records;
    // With only web set, to 80, two records result: _lxi._tcp with the identity entries and
    // path=/lxi/identification, then _http._tcp with just txtvers=1 and path=/.
    for (const ServiceRow& row : kServices) {
        const std::optional<std::uint16_t> port = what.ports.*row.port;
        if (!port) continue;
        ServiceRecord record{row.type, *port, {"txtvers=1"}};
        if (row.identity) {
            record.txt.push_back(std::string("Manufacturer=") + kManufacturer);
            record.txt.push_back(std::string("Model=") + kModel);
            record.txt.push_back("FirmwareVersion=" + what.version);
        }
        if (row.path) record.txt.push_back(std::string("path=") + row.path);
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace network

#include "app/scpi_tool.h"

#include <string>

#include "diagnostics/diagnose.h"
#include "supply/supply_session.h"
#include "zeltrik_version.h"

namespace {

// As a client would write it: an IPv6 address in brackets.
std::string Endpoint(const std::string& address, quint16 port) {
    const bool v6 = address.find(':') != std::string::npos;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

}  // namespace

std::unique_ptr<scpi::Gateway> StartScpiGateway(supply::SupplySession& session, const scpi::ListenAddress& where) {
    auto gateway =
        std::make_unique<scpi::Gateway>(session, kProgramVersion, [](const std::string& line) { Diagnose(line); });
    if (const auto why = gateway->Listen(where.address, where.port)) {
        Diagnose("SCPI: " + *why);
        return nullptr;
    }
    // Port 0 took a free one: the line tells which, for a script to connect to.
    const std::string endpoint = Endpoint(where.address, gateway->Port());
    if (!gateway->Address().isLoopback())
        Diagnose("SCPI on " + endpoint + " is open to anyone who can reach that address: they can control the supply");
    Diagnose("SCPI on " + endpoint);
    return gateway;
}

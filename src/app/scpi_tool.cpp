#include "app/scpi_tool.h"

#include <string>

#include "diagnostics/diagnose.h"

namespace {

// As a client would write it: an IPv6 address in brackets.
std::string Endpoint(const QHostAddress& address, quint16 port) {
    const std::string text = address.toString().toStdString();
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    return (v6 ? "[" + text + "]" : text) + ":" + std::to_string(port);
}

}  // namespace

std::unique_ptr<scpi::Gateway> StartScpiGateway(scpi::Instrument& instrument, const scpi::ListenAddress& where,
                                                std::optional<std::chrono::seconds> idleLimit) {
    auto gateway = std::make_unique<scpi::Gateway>(instrument, [](const std::string& line) { Diagnose(line); });
    if (idleLimit) gateway->SetIdleLimit(*idleLimit);
    if (const auto why = gateway->Listen(where.address, where.port)) {
        Diagnose("SCPI: " + *why);
        return nullptr;
    }
    // The address a name resolved to, and the port 0 took: what a script connects to.
    const std::string endpoint = Endpoint(gateway->Address(), gateway->Port());
    if (!gateway->Address().isLoopback())
        Diagnose("SCPI on " + endpoint + " is open to anyone who can reach that address: they can control the supply");
    Diagnose("SCPI on " + endpoint);
    return gateway;
}

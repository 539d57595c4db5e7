/*
 * Starts a VXI-11 server on an instrument and hands it back as a Listener that owns it, or sends
 * the reason to Diagnose and returns null. The messages use the server's own address and port, so
 * they are built after Start has succeeded.
 */
#include <string>

#include "diagnostics/diagnose.h"
#include "network/qt_network_tools.h"
#include "vxi11/server.h"

namespace network {

namespace {

class Vxi11Listener : public Listener {
public:
    explicit Vxi11Listener(scpi::Instrument& instrument)
        : server(instrument, [](const std::string& line) { Diagnose(line); }) {}
    std::uint16_t Port() const override { return server.Port(); }
    vxi11::Server server;
};

}  // namespace

std::unique_ptr<Listener> ServeVxi11(scpi::Instrument& instrument, const scpi::ListenAddress& where) {
    auto listener = std::make_unique<Vxi11Listener>(instrument);
    vxi11::Server& server = listener->server;
    if (const auto why = server.Start(where.address, where.port)) {
        Diagnose("VXI-11: " + *why);
        return nullptr;
    }
    const std::string host = HostText(server.Address());
    if (ReachableFromElsewhere(server.Address()))
        Diagnose("VXI-11 on " + host + " is open to anyone who can reach that address: they can control the supply");
    // The TCPIP resource string has no place for a port, so the port appears only in the part
    // before it.
    Diagnose("VXI-11 on " + host + ":" + std::to_string(server.Port()) + " (TCPIP::" + host + "::INSTR)");
    return listener;
}

}  // namespace network

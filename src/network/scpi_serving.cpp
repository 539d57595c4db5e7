/*
 * Puts an instrument behind a SCPI gateway and hands it back as a Listener that owns the gateway.
 * The address and port in the messages are read back from the gateway once it listens; a null
 * result means it could not, and the reason has gone to Diagnose.
 */
#include <string>

#include "diagnostics/diagnose.h"
#include "network/qt_network_tools.h"
#include "scpi/gateway.h"

namespace network {

namespace {

class ScpiListener : public Listener {
public:
    explicit ScpiListener(scpi::Instrument& instrument)
        : gateway(instrument, [](const std::string& line) { Diagnose(line); }) {}
    scpi::Gateway gateway;
};

}  // namespace

std::unique_ptr<Listener> ServeScpi(scpi::Instrument& instrument, const scpi::ListenAddress& where,
                                    std::optional<std::chrono::seconds> idleLimit) {
    auto listener = std::make_unique<ScpiListener>(instrument);
    scpi::Gateway& gateway = listener->gateway;
    // Set before Listen, so the limit is in force before a first client can connect; without a
    // value the gateway is left as it was built.
    if (idleLimit) gateway.SetIdleLimit(*idleLimit);
    if (const auto why = gateway.Listen(where.address, where.port)) {
        Diagnose("SCPI: " + *why);
        return nullptr;
    }
    // The address a name resolved to, and the port 0 took: what a script connects to.
    const std::string endpoint = HostText(gateway.Address()) + ":" + std::to_string(gateway.Port());
    if (ReachableFromElsewhere(gateway.Address()))
        Diagnose("SCPI on " + endpoint + " is open to anyone who can reach that address: they can control the supply");
    Diagnose("SCPI on " + endpoint);
    return listener;
}

}  // namespace network

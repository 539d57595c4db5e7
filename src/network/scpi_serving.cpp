#include <string>

#include "diagnostics/diagnose.h"
#include "network/qt_network_tools.h"
#include "scpi/gateway.h"
#include "zeltrik_version.h"

namespace network {

namespace {

class ScpiListener : public Listener {
public:
    explicit ScpiListener(supply::SupplySession& session)
        : gateway(session, kProgramVersion, [](const std::string& line) { Diagnose(line); }) {}
    scpi::Gateway gateway;
};

}  // namespace

std::unique_ptr<Listener> ServeScpi(supply::SupplySession& session, const scpi::ListenAddress& where,
                                    std::optional<std::chrono::seconds> idleLimit) {
    auto listener = std::make_unique<ScpiListener>(session);
    scpi::Gateway& gateway = listener->gateway;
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

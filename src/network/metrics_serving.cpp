/*
 * Resolves a listen address, binds a metrics server to the first result that accepts, and reports
 * where it serves. If the name does not resolve or no address binds, the reason goes to err and
 * the caller gets null.
 */
#include <utility>
#include <variant>

#include "diagnostics/diagnose.h"
#include "metrics/metrics_server.h"
#include "network/qt_network_tools.h"

namespace network {

namespace {

class MetricsListener : public Listener {
public:
    explicit MetricsListener(std::function<std::string()> body) : server(std::move(body)) {}
    MetricsServer server;
};

}  // namespace

std::unique_ptr<Listener> ServeMetrics(const scpi::ListenAddress& where, std::function<std::string()> body,
                                       std::ostream& err) {
    const auto resolved = scpi::ResolveListenAddress(where.address);
    // An error text here means there are no hosts to try; past this check the list is certain to
    // be there.
    if (const auto* why = std::get_if<std::string>(&resolved)) {
        Diagnose("cannot serve metrics on " + where.address + ":" + std::to_string(where.port) + ": " + *why, err);
        return nullptr;
    }
    auto listener = std::make_unique<MetricsListener>(std::move(body));
    MetricsServer& server = listener->server;
    // A name may resolve to addresses of other machines too: the first one here serves.
    QHostAddress address;
    bool listening = false;
    for (const std::string& host : std::get<std::vector<std::string>>(resolved)) {
        address = QHostAddress(QString::fromStdString(host));
        // Leaving the loop at once keeps address at the one that was bound, which the lines after
        // the loop report and judge.
        if ((listening = server.Listen(where.port, address))) break;
    }
    if (!listening) {
        Diagnose(server.ErrorString().toStdString(), err);
        return nullptr;
    }
    // The port is asked of the server, because where.port may be 0, which leaves the choice to the
    // system.
    const std::string at = HostText(address) + ":" + std::to_string(server.Port());
    Diagnose("metrics on " + at, err);
    if (ReachableFromElsewhere(address))
        Diagnose(at + " is not loopback: anyone who can reach it can read the supply's readings", err);
    return listener;
}

}  // namespace network

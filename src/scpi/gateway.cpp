#include "scpi/gateway.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "gateway_client.h"
#include "scpi/listen_address.h"

namespace scpi {

Gateway::Gateway(supply::SupplySession& supply, std::string version, Log log, QObject* parent)
    : QObject(parent), instrument_(supply, std::move(version)), log_(std::move(log)) {}

// The clients go first: their sessions use the instrument.
Gateway::~Gateway() {
    for (GatewayClient* client : clients_) delete client;
}

std::optional<std::string> Gateway::Listen(const std::string& address, quint16 port) {
    const auto resolved = ResolveListenAddress(address);
    if (const auto* why = std::get_if<std::string>(&resolved)) return *why;
    // A name may resolve to addresses of other machines too: the first one here serves.
    for (const std::string& host : std::get<std::vector<std::string>>(resolved)) {
        if (server_.listen(QHostAddress(QString::fromStdString(host)), port)) return std::nullopt;
    }
    return "cannot listen on " + address + ":" + std::to_string(port) + ": " + server_.errorString().toStdString();
}

void Gateway::Accept(int descriptor) {
    if (clients_.size() >= kMaxClients) {
        log_("SCPI client " + PeerName(descriptor).toStdString() + " refused: " + std::to_string(kMaxClients) +
             " clients are connected");
        ::close(descriptor);
        return;
    }
    auto* client = new GatewayClient(descriptor, instrument_, log_, idleLimit_, this);
    clients_.push_back(client);
    connect(client, &GatewayClient::Closed, this, [this](GatewayClient* gone) {
        clients_.erase(std::remove(clients_.begin(), clients_.end(), gone), clients_.end());
        gone->deleteLater();
    });
}

}  // namespace scpi

#include "scpi/gateway.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "gateway_client.h"
#include "scpi/listen_address.h"

namespace scpi {

Gateway::Gateway(Instrument& instrument, Log log, QObject* parent)
    : QObject(parent), instrument_(instrument), log_(std::move(log)) {}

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
    const std::string peer = PeerName(descriptor).toStdString();
    const auto origin =
        instrument_.Clients().Join(Protocol::kSocket, peer, [this, descriptor] { Disconnect(descriptor); });
    if (!origin) {
        const std::string why = std::to_string(ClientRegistry::kMaxClients) + " clients are connected";
        log_("SCPI client " + peer + " refused: " + why);
        // The client reads why before its end of file; the line fits any socket's buffer.
        const std::string line = "-310,\"System error; " + why + "\"\n";
        [[maybe_unused]] const ssize_t written = ::send(descriptor, line.data(), line.size(), MSG_NOSIGNAL);
        ::close(descriptor);
        return;
    }
    auto* client = new GatewayClient(descriptor, *origin, instrument_, log_, idleLimit_, this);
    clients_.push_back(client);
    connect(client, &GatewayClient::Closed, this, [this](GatewayClient* gone) {
        clients_.erase(std::remove(clients_.begin(), clients_.end(), gone), clients_.end());
        gone->deleteLater();
    });
}

// The descriptor is the client's until it leaves, and it leaves before it closes.
void Gateway::Disconnect(int descriptor) {
    for (GatewayClient* client : clients_) {
        if (client->Descriptor() == descriptor) return client->Disconnect();
    }
}

}  // namespace scpi

#include "scpi/gateway.h"

#include <sys/socket.h>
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
    if (clients_.size() + others_() >= kMaxClients) {
        const std::string why = std::to_string(kMaxClients) + " clients are connected";
        log_("SCPI client " + PeerName(descriptor).toStdString() + " refused: " + why);
        // The client reads why before its end of file; the line fits any socket's buffer.
        const std::string line = "-310,\"System error; " + why + "\"\n";
        [[maybe_unused]] const ssize_t written = ::send(descriptor, line.data(), line.size(), MSG_NOSIGNAL);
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

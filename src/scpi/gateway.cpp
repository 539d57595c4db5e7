#include "scpi/gateway.h"

#include <algorithm>
#include <utility>

#include "scpi/gateway_client.h"

namespace scpi {

Gateway::Gateway(CommandSink sink, std::string version, Log log, QObject* parent)
    : QObject(parent), instrument_(std::move(sink), std::move(version)), log_(std::move(log)) {
    connect(&server_, &QTcpServer::newConnection, this, &Gateway::Accept);
}

// The clients go first: their sessions use the instrument.
Gateway::~Gateway() {
    for (GatewayClient* client : clients_) delete client;
}

std::optional<std::string> Gateway::Listen(const std::string& address, quint16 port) {
    QHostAddress host;
    if (!host.setAddress(QString::fromStdString(address))) return "\"" + address + "\" is no IP address";
    if (!server_.listen(host, port)) {
        return "cannot listen on " + address + ":" + std::to_string(port) + ": " + server_.errorString().toStdString();
    }
    return std::nullopt;
}

void Gateway::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (clients_.size() >= kMaxClients) {
            const std::string why = std::to_string(kMaxClients) + " clients are connected";
            log_("SCPI client " + socket->peerAddress().toString().toStdString() + ":" +
                 std::to_string(socket->peerPort()) + " refused: " + why);
            // The client reads why before its end of file; the line fits any socket's buffer.
            socket->write(("-310,\"System error; " + why + "\"\n").c_str());
            socket->flush();
            socket->close();
            socket->deleteLater();
            continue;
        }
        auto* client = new GatewayClient(socket, instrument_, log_, this);
        clients_.push_back(client);
        connect(client, &GatewayClient::Closed, this, [this](GatewayClient* gone) {
            clients_.erase(std::remove(clients_.begin(), clients_.end(), gone), clients_.end());
            gone->deleteLater();
        });
    }
}

}  // namespace scpi

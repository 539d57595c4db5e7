// The SCPI gateway: a TCP server whose clients command the supply session, each
// as an origin of its own, and are answered from what it knows of the supply.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scpi/session.h"
#include "supply/supply_session.h"

namespace scpi {

class GatewayClient;

class Gateway : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxClients = 8;
    using Log = std::function<void(const std::string&)>;

    // version is what *IDN? gives as its last field; log takes one line (no
    // line end) about a refused or dropped client.
    Gateway(supply::SupplySession& supply, std::string version, Log log, QObject* parent = nullptr);
    ~Gateway() override;

    // Starts listening: nullopt when it does, else why not (a bad address, a
    // port taken). Port 0 takes a free one.
    std::optional<std::string> Listen(const std::string& address, quint16 port);
    QHostAddress Address() const { return server_.serverAddress(); }
    quint16 Port() const { return server_.serverPort(); }

    std::size_t ClientCount() const { return clients_.size(); }

private:
    void Accept();

    Instrument instrument_;
    Log log_;
    QTcpServer server_;
    std::vector<GatewayClient*> clients_;
};

}  // namespace scpi

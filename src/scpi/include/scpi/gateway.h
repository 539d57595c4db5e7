// The SCPI gateway: a TCP server whose clients command the shared instrument,
// each as a client of its own, and are answered from what it knows of the supply.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scpi/instrument.h"
#include "scpi/session.h"

namespace scpi {

class GatewayClient;

class Gateway : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const std::string&)>;

    // log takes one line (no line end) about a refused or dropped client.
    Gateway(Instrument& instrument, Log log, QObject* parent = nullptr);
    ~Gateway() override;

    // Starts listening: nullopt when it does, else why not (a bad address, a
    // port taken). Port 0 takes a free one.
    std::optional<std::string> Listen(const std::string& address, quint16 port);
    QHostAddress Address() const { return server_.serverAddress(); }
    quint16 Port() const { return server_.serverPort(); }

    std::size_t ClientCount() const { return clients_.size(); }
    // For the clients that connect from now on.
    void SetIdleLimit(std::chrono::milliseconds limit) { idleLimit_ = limit; }

private:
    // Hands each connection over as the system's socket.
    class Listener : public QTcpServer {
    public:
        explicit Listener(std::function<void(int)> take) : take_(std::move(take)) {}

    private:
        void incomingConnection(qintptr descriptor) override { take_(static_cast<int>(descriptor)); }
        std::function<void(int)> take_;
    };

    void Accept(int descriptor);
    void Disconnect(int descriptor);

    Instrument& instrument_;
    Log log_;
    std::chrono::milliseconds idleLimit_ = kDefaultIdleLimit;
    Listener server_{[this](int descriptor) { Accept(descriptor); }};
    std::vector<GatewayClient*> clients_;
};

}  // namespace scpi

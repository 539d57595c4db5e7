// An HTTP/1.1 server of a route table on a TCP socket, run from the event
// loop, bounded as a server on the open network must be: in request size,
// time and connections, in all and from any one address, where a new client
// takes the place of the oldest one waiting on the address that holds the
// most, so that clients that never finish a request cannot lock another out;
// and in the events kept for a reader that falls behind, who is let go.
// libmicrohttpd does the HTTP; it is linked here only.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <string_view>

#include "http/routes.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace http {

struct ServerLimits {
    std::size_t maxRequestBytes = 8 * 1024;
    // For each request, from the accept or the end of the previous response
    // to its last byte; and for each response, to its last byte taken.
    std::chrono::milliseconds timeout{5000};
    int maxConnections = 16;
    // Between requests, none begun: twice Prometheus's usual 15 s between
    // scrapes, so its one connection stays; a rarer scraper reopens.
    std::chrono::milliseconds idleTimeout{30000};
    // No one address holds more, so that another always finds room.
    int maxConnectionsPerPeer = 8;
    // Fewer than all, so that event streams leave room for requests.
    int maxEventClients = 8;
    // Of events not yet taken by one client, past what its socket holds.
    std::size_t eventBacklogBytes = 64 * 1024;
};

class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(Routes routes, ServerLimits limits = {}, QObject* parent = nullptr);
    ~Server() override;

    // Loopback unless another address is named; port 0 takes a free one. On
    // failure ErrorString() says where and why.
    bool Listen(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    // "127.0.0.1:9105: Address already in use"
    QString ErrorString() const { return error_; }
    QHostAddress Address() const { return address_; }
    quint16 Port() const { return port_; }
    int Connections() const { return int(open_.size()); }
    int EventClients() const;

    // data as one event to each client of the event route at path.
    void Publish(std::string_view path, std::string_view data);

private:
    struct Peer;
    friend struct Callbacks;

    void Accept();
    void Screen(Peer& peer);
    void Refuse(Peer& peer);
    void HandOver(Peer& peer);
    // After its last response: to the end here.
    void Close(Peer& peer);
    void Drop(Peer& peer);
    // A stream suspended until there is more to send, taken up again.
    void Resume(Peer& peer);
    void Forget(Peer* peer);
    // Whom a client from address replaces; null when it may simply join, or
    // when no one can make room (all are answering).
    Peer* MakeRoomFor(const std::string& address, bool* refused);
    void Run();

    Routes routes_;
    ServerLimits limits_;
    int listening_ = -1;
    QHostAddress address_;
    quint16 port_ = 0;
    QString error_;
    MHD_Daemon* daemon_ = nullptr;
    std::unique_ptr<QSocketNotifier> accepting_;
    std::unique_ptr<QSocketNotifier> activity_;  // on the daemon's epoll descriptor
    QTimer due_;                                 // when the daemon asks to run again
    std::list<std::unique_ptr<Peer>> open_;      // oldest first
};

}  // namespace http

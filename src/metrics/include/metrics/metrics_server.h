// The metrics endpoint on a TCP socket: GET /metrics over HTTP, on persistent
// connections as Prometheus keeps them, bounded in size, time and number of
// connections, as a server on the open network must be: past the limits a
// new client takes the place of the oldest one waiting on the address that
// holds the most, so that clients that never finish a request cannot lock a
// scraper out. On Qt Network.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct MetricsServerLimits {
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
};

class MetricsServer : public QObject {
    Q_OBJECT
public:
    // body makes one scrape's text each time /metrics is asked for.
    explicit MetricsServer(std::function<std::string()> body, MetricsServerLimits limits = {},
                           QObject* parent = nullptr);

    // Loopback unless another address is named; port 0 takes a free one. On
    // failure ErrorString() says where and why.
    bool Listen(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    QString ErrorString() const { return error_; }
    QHostAddress Address() const { return server_.serverAddress(); }
    quint16 Port() const { return server_.serverPort(); }
    int Connections() const { return int(open_.size()); }

private:
    class Connection;

    void Accept();
    // Whom a client from peer replaces; null when it may simply join, or
    // when no one can make room (all are answering).
    Connection* MakeRoomFor(const QHostAddress& peer, bool* refused) const;

    std::function<std::string()> body_;
    MetricsServerLimits limits_;
    // Oldest first. Before the server, whose sockets leave it as they go with it.
    std::vector<Connection*> open_;
    QTcpServer server_;
    QString error_;
};

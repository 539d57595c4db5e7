// The metrics endpoint on a TCP socket: GET /metrics over HTTP, one request a
// connection, bounded in size, time and number of connections, as a server on
// the open network must be. On Qt Network.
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

struct MetricsServerLimits {
    std::size_t maxRequestBytes = 8 * 1024;
    // From the accept to the close, response included.
    std::chrono::milliseconds timeout{5000};
    int maxConnections = 16;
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
    int Connections() const { return connections_; }

private:
    void Accept();
    void Serve(QTcpSocket* socket);

    std::function<std::string()> body_;
    MetricsServerLimits limits_;
    // Before the server, whose sockets count down as they go with it.
    int connections_ = 0;
    QTcpServer server_;
    QString error_;
};

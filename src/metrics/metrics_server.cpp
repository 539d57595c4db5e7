#include "metrics/metrics_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "metrics/http_exchange.h"

MetricsServer::MetricsServer(std::function<std::string()> body, MetricsServerLimits limits, QObject* parent)
    : QObject(parent), body_(std::move(body)), limits_(limits) {
    connect(&server_, &QTcpServer::newConnection, this, &MetricsServer::Accept);
}

bool MetricsServer::Listen(quint16 port, const QHostAddress& address) {
    if (server_.listen(address, port)) {
        error_.clear();
        return true;
    }
    const QString host =
        address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString() + "]" : address.toString();
    error_ = QStringLiteral("cannot serve metrics on %1:%2: %3").arg(host).arg(port).arg(server_.errorString());
    return false;
}

void MetricsServer::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (connections_ >= limits_.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Serve(socket);
    }
}

void MetricsServer::Serve(QTcpSocket* socket) {
    ++connections_;
    // Qt buffers no more than a request may hold; the rest waits in the kernel.
    socket->setReadBufferSize(qint64(limits_.maxRequestBytes) + 1);
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, drop);
    deadline->start(limits_.timeout);
    auto received = std::make_shared<std::string>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, received, drop] {
        const std::size_t room = limits_.maxRequestBytes + 1 - received->size();
        *received += socket->read(qint64(room)).toStdString();
        const HttpAnswer answer = AnswerHttpRequest(*received, limits_.maxRequestBytes, body_);
        switch (answer.kind) {
            case HttpAnswer::kWait: return;
            case HttpAnswer::kClose: drop(); return;
            case HttpAnswer::kRespond:
                QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
                socket->write(answer.response.data(), qint64(answer.response.size()));
                // Anything after the request (a pipelined second one) is
                // not read: the close tells the client to ask again.
                socket->disconnectFromHost();
                return;
        }
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this] { --connections_; });
}

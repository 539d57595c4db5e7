#include "metrics/metrics_server.h"

#include <QTcpSocket>
#include <QTimer>

#include "metrics/http_exchange.h"

namespace {

// One client's connection: its requests answered in the order they came, the
// next only once the previous response is all written, so that no more than
// one response ever waits here for a client that does not read. One
// single-shot timer bounds whichever wait the connection is in.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, const MetricsServerLimits& limits, const std::function<std::string()>& body)
        : QObject(socket), socket_(socket), limits_(limits), body_(body) {
        // Qt buffers no more than a request may hold; the rest waits in the kernel.
        socket_->setReadBufferSize(qint64(limits_.maxRequestBytes) + 1);
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, &Connection::Drop);
        connect(socket_, &QTcpSocket::readyRead, this, &Connection::Serve);
        connect(socket_, &QTcpSocket::bytesWritten, this, &Connection::Serve);
        // A client that connects and says nothing has a request's time, not
        // an idle connection's.
        deadline_.start(limits_.timeout);
    }

private:
    enum State { kRequest, kIdle, kWriting };

    void Serve() {
        // flush() reports its bytes written from inside; the loop below
        // goes on from there.
        if (serving_) return;
        serving_ = true;
        while (ServeOne()) {
        }
        serving_ = false;
    }

    // One step; false when the connection waits for the client or is done.
    bool ServeOne() {
        if (state_ == kWriting) {
            if (socket_->bytesToWrite() > 0) return false;
            state_ = kIdle;
            // A pipelined request's time counts from this response's end.
            if (!received_.empty()) Begin();
        }
        if (state_ == kIdle) {
            if (socket_->bytesAvailable() == 0) {
                deadline_.start(limits_.idleTimeout);
                return false;
            }
            Begin();
        }
        const std::size_t room = limits_.maxRequestBytes + 1 - received_.size();
        received_ += socket_->read(qint64(room)).toStdString();
        const HttpAnswer answer = AnswerHttpRequest(received_, limits_.maxRequestBytes, body_);
        switch (answer.kind) {
            case HttpAnswer::kWait: return false;
            case HttpAnswer::kClose: Drop(); return false;
            case HttpAnswer::kRespond: break;
        }
        received_.erase(0, answer.requestBytes);
        state_ = kWriting;
        socket_->write(answer.response.data(), qint64(answer.response.size()));
        if (!answer.keepOpen) {
            // Whatever else came is not read; the deadline bounds the
            // response's way out.
            disconnect(socket_, nullptr, this, nullptr);
            deadline_.start(limits_.timeout);
            socket_->disconnectFromHost();
            return false;
        }
        // Out now, before a close that Qt would take for the end of all.
        socket_->flush();
        if (socket_->bytesToWrite() == 0) return true;
        deadline_.start(limits_.timeout);
        return false;
    }

    void Begin() {
        state_ = kRequest;
        deadline_.start(limits_.timeout);
    }

    void Drop() {
        socket_->abort();
        socket_->deleteLater();
    }

    QTcpSocket* socket_;
    const MetricsServerLimits& limits_;
    const std::function<std::string()>& body_;
    State state_ = kRequest;
    bool serving_ = false;
    std::string received_;
    QTimer deadline_;
};

}  // namespace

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
        ++connections_;
        new Connection(socket, limits_, body_);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] { --connections_; });
    }
}

#include "metrics/metrics_server.h"

#include <sys/socket.h>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <map>

#include "metrics/http_exchange.h"

// One client's connection: its requests answered in the order they came, the
// next only once the previous response is all written, so that no more than
// one response ever waits here for a client that does not read. One
// single-shot timer bounds whichever wait the connection is in.
class MetricsServer::Connection : public QObject {
public:
    Connection(QTcpSocket* socket, const MetricsServerLimits& limits, const std::function<std::string()>& body,
               std::vector<Connection*>& open)
        : QObject(socket), socket_(socket), peer_(socket->peerAddress()), limits_(limits), body_(body), open_(open) {
        open_.push_back(this);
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
    ~Connection() override { Leave(); }

    const QHostAddress& Peer() const { return peer_; }
    // Waiting on its client, not answering it: it may make room for another.
    bool Waiting() const { return state_ != kWriting; }

    void Drop() {
        Leave();
        socket_->abort();
        socket_->deleteLater();
    }

private:
    enum State { kRequest, kIdle, kWriting, kClosing };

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
            case HttpAnswer::kRespond: break;
        }
        received_.erase(0, answer.requestBytes);
        state_ = kWriting;
        socket_->write(answer.response.data(), qint64(answer.response.size()));
        if (!answer.keepOpen) {
            Close();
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

    // Sends the response, then only the end of it: whatever else the client
    // sends is read and let go until it closes, since closing with bytes
    // unread would reset the connection and lose the response on its way.
    // The deadline bounds both.
    void Close() {
        state_ = kClosing;
        disconnect(socket_, nullptr, this, nullptr);
        deadline_.start(limits_.timeout);
        connect(socket_, &QTcpSocket::readyRead, this, [this] { socket_->readAll(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, &Connection::EndOnceWritten);
        socket_->readAll();
        socket_->flush();
        EndOnceWritten();
    }

    void EndOnceWritten() {
        if (socket_->bytesToWrite() == 0) ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
    }

    void Leave() {
        const auto it = std::find(open_.begin(), open_.end(), this);
        if (it != open_.end()) open_.erase(it);
    }

    QTcpSocket* socket_;
    QHostAddress peer_;
    const MetricsServerLimits& limits_;
    const std::function<std::string()>& body_;
    std::vector<Connection*>& open_;
    State state_ = kRequest;
    bool serving_ = false;
    std::string received_;
    QTimer deadline_;
};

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

MetricsServer::Connection* MetricsServer::MakeRoomFor(const QHostAddress& peer, bool* refused) const {
    std::map<QString, int> held;
    for (const Connection* c : open_) ++held[c->Peer().toString()];
    QString crowded;
    if (held[peer.toString()] >= limits_.maxConnectionsPerPeer)
        crowded = peer.toString();
    else if (int(open_.size()) >= limits_.maxConnections)
        crowded = std::max_element(held.begin(), held.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first;
    *refused = false;
    if (crowded.isNull()) return nullptr;
    for (Connection* c : open_)
        if (c->Waiting() && c->Peer().toString() == crowded) return c;
    *refused = true;
    return nullptr;
}

void MetricsServer::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        bool refused = false;
        if (Connection* oldest = MakeRoomFor(socket->peerAddress(), &refused)) oldest->Drop();
        if (refused) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new Connection(socket, limits_, body_, open_);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

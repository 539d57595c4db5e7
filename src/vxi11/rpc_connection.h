// One TCP connection of an RPC client: its records (RFC 5531 record marking)
// taken one call at a time, each answered before the next is read, so that a
// call may wait without holding up any other connection.
#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <cstddef>
#include <functional>
#include <string>

#include "rpc_message.h"

namespace vxi11 {

class RpcConnection : public QObject {
    Q_OBJECT
public:
    // A longer record ends the connection: no call of the protocol needs more.
    static constexpr std::size_t kMaxRecord = 64 * 1024;
    // Replies the system has not taken yet, beyond which no call is read.
    static constexpr qint64 kMaxUnsent = 256 * 1024;

    // serve gets each call; the connection waits for Answer before the next.
    RpcConnection(QTcpSocket* socket, std::function<void(RpcConnection&, const Call&)> serve, QObject* parent);

    // The reply to the call being served.
    void Answer(const std::string& record);
    void Close();
    QString Peer() const { return peer_; }

signals:
    void Closed(vxi11::RpcConnection* connection);

private:
    void ReadRecords();
    void ReadEach();

    QTcpSocket* socket_;
    std::function<void(RpcConnection&, const Call&)> serve_;
    QString peer_;
    std::string record_;  // the fragments so far
    bool serving_ = false;
    bool reading_ = false;
    bool closed_ = false;
};

}  // namespace vxi11

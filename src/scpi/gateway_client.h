// One connected SCPI client: its socket split into lines for its session, its
// replies written back, both bounded.
#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <cstddef>
#include <functional>
#include <string>

#include "scpi/session.h"

namespace scpi {

class GatewayClient : public QObject {
    Q_OBJECT
public:
    // Longer lines are dropped with an error.
    static constexpr std::size_t kMaxLine = 1024;
    // A client that leaves this much of its replies unread is dropped.
    static constexpr qint64 kMaxUnreadReplies = 64 * 1024;

    // Takes the socket over.
    GatewayClient(QTcpSocket* socket, Instrument& instrument, std::function<void(const std::string&)> log,
                  QObject* parent);
    ~GatewayClient() override;

    QString Peer() const { return peer_; }

signals:
    // The client has gone or was dropped; nothing of it runs any more.
    void Closed(scpi::GatewayClient* client);

private:
    void ReadLines();
    void Take(std::string_view chunk, bool lineEnds);
    void Reply(const std::string& text);
    void Close();

    QTcpSocket* socket_;
    Session session_;
    std::function<void(const std::string&)> log_;
    QString peer_;
    std::string partial_;   // the line so far, a CR before its LF included
    bool overrun_ = false;  // the rest of an overlong line is being dropped
    bool reading_ = false;
    bool closed_ = false;
};

}  // namespace scpi

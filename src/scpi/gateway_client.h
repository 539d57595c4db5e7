// One connected SCPI client: its socket split into lines for its session, its
// replies written back, both bounded; closed when it has ended and been
// answered, or has sent nothing for the idle limit.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "scpi/instrument.h"
#include "scpi/session.h"
#include "supply/origin.h"

namespace scpi {

// The connected socket's far end, as ADDRESS:PORT.
QString PeerName(int socket);

class GatewayClient : public QObject {
    Q_OBJECT
public:
    // Longer lines are dropped with an error.
    static constexpr std::size_t kMaxLine = 1024;
    // A client that leaves this much of its replies unread is dropped.
    static constexpr std::size_t kMaxUnreadReplies = 64 * 1024;

    // Takes the connected socket's descriptor over, and the client's place in
    // the instrument's clients: it leaves them when it closes.
    GatewayClient(int descriptor, supply::Origin origin, Instrument& instrument,
                  std::function<void(const std::string&)> log, std::chrono::milliseconds idleLimit, QObject* parent);
    ~GatewayClient() override;

    QString Peer() const { return peer_; }
    int Descriptor() const { return socket_; }
    // Closed at once, for the person at the panel.
    void Disconnect();

signals:
    // The client has gone or was dropped; nothing of it runs any more.
    void Closed(scpi::GatewayClient* client);

private:
    void ReadLines();
    // Reads what the socket holds into inbox_: false when nothing came.
    bool Fill();
    void TakeOne();
    void Take(std::string_view chunk, bool lineEnds);
    void Reply(const std::string& text);
    void WriteOut();
    bool Busy() const;
    void Idle();
    void End();
    void Close();

    int socket_;
    supply::Origin origin_;
    Instrument& instrument_;
    QSocketNotifier readable_;
    QSocketNotifier writable_;
    Session session_;
    std::function<void(const std::string&)> log_;
    QString peer_;
    std::chrono::milliseconds idleLimit_;
    QTimer idle_;
    std::string inbox_;     // read, not yet taken
    std::string outbox_;    // replies the system has not taken yet
    std::string partial_;   // the line so far, a CR before its LF included
    bool overrun_ = false;  // the rest of an overlong line is being dropped
    bool ended_ = false;    // the client has shut its side: nothing more comes
    bool reading_ = false;
    bool closed_ = false;
};

}  // namespace scpi

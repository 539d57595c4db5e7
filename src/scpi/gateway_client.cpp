#include "gateway_client.h"

#include <utility>

namespace scpi {
namespace {

// What Qt reads ahead of the lines taken; while a client may not send, its data
// waits in the system's buffers, and TCP tells its sender to stop.
constexpr qint64 kReadAhead = 4096;

}  // namespace

GatewayClient::GatewayClient(QTcpSocket* socket, Instrument& instrument, std::function<void(const std::string&)> log,
                             QObject* parent)
    : QObject(parent),
      socket_(socket),
      session_(
          instrument, [this](std::string text) { Reply(text); }, [this] { ReadLines(); }),
      log_(std::move(log)),
      peer_(socket->peerAddress().toString() + ':' + QString::number(socket->peerPort())) {
    socket_->setParent(this);
    socket_->setReadBufferSize(kReadAhead);
    connect(socket_, &QTcpSocket::readyRead, this, &GatewayClient::ReadLines);
    connect(socket_, &QTcpSocket::disconnected, this, &GatewayClient::Close);
    connect(socket_, &QTcpSocket::errorOccurred, this, &GatewayClient::Close);
}

GatewayClient::~GatewayClient() { socket_->disconnect(this); }

void GatewayClient::ReadLines() {
    // A send that completes at once comes back here from inside a line.
    if (reading_) return;
    reading_ = true;
    // One more than a line with its LF, so that an overlong line shows.
    char buffer[kMaxLine + 3];
    while (!closed_ && session_.Waiting() < Session::kMaxWaiting) {
        const qint64 length = socket_->readLine(buffer, sizeof buffer);
        if (length <= 0) break;
        std::string_view chunk(buffer, static_cast<std::size_t>(length));
        const bool lineEnds = chunk.back() == '\n';
        if (lineEnds) chunk.remove_suffix(1);
        Take(chunk, lineEnds);
    }
    reading_ = false;
}

void GatewayClient::Take(std::string_view chunk, bool lineEnds) {
    if (!overrun_) {
        // A CR before the LF is not the line's.
        if (partial_.size() + chunk.size() > kMaxLine + 1) {
            overrun_ = true;
            partial_.clear();
            session_.Overrun();
        } else {
            partial_.append(chunk);
        }
    }
    if (!lineEnds) return;
    if (overrun_) {
        overrun_ = false;
        return;
    }
    std::string line = std::exchange(partial_, {});
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) return session_.Overrun();
    session_.Feed(line);
}

void GatewayClient::Reply(const std::string& text) {
    if (closed_) return;
    if (socket_->bytesToWrite() + static_cast<qint64>(text.size()) > kMaxUnreadReplies) {
        log_("SCPI client " + peer_.toStdString() + " dropped: it does not read its replies");
        Close();
        return;
    }
    socket_->write(text.data(), static_cast<qint64>(text.size()));
}

void GatewayClient::Close() {
    if (closed_) return;
    closed_ = true;
    // Gone at once, not when the client object is: no tick in between sends for it.
    session_.Leave();
    socket_->disconnect(this);
    socket_->abort();
    emit Closed(this);
}

}  // namespace scpi

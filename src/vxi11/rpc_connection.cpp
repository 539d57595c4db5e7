#include "rpc_connection.h"

#include <QHostAddress>
#include <QtEndian>

#include <array>

namespace vxi11 {
namespace {

constexpr quint32 kLastFragment = 0x80000000u;

}  // namespace

RpcConnection::RpcConnection(QTcpSocket* socket, std::function<void(RpcConnection&, const Call&)> serve,
                             QObject* parent)
    : QObject(parent), socket_(socket), serve_(std::move(serve)) {
    socket_->setParent(this);
    // What waits behind a call being served stays in the system's buffers.
    socket_->setReadBufferSize(kMaxRecord + 4);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    peer_ = socket_->peerAddress().toString();
    connect(socket_, &QTcpSocket::readyRead, this, &RpcConnection::ReadRecords);
    connect(socket_, &QTcpSocket::bytesWritten, this, &RpcConnection::ReadRecords);
    connect(socket_, &QTcpSocket::disconnected, this, &RpcConnection::Close);
}

void RpcConnection::ReadRecords() {
    // An answer given at once comes back here from inside the loop.
    if (reading_) return;
    reading_ = true;
    ReadEach();
    reading_ = false;
}

void RpcConnection::ReadEach() {
    // A client that does not read its replies is read no more until it does.
    while (!serving_ && !closed_ && socket_->bytesToWrite() < kMaxUnsent && socket_->bytesAvailable() >= 4) {
        std::array<char, 4> header;
        socket_->peek(header.data(), header.size());
        const quint32 mark = qFromBigEndian<quint32>(header.data());
        const std::size_t length = mark & ~kLastFragment;
        if (record_.size() + length > kMaxRecord) return Close();
        if (static_cast<std::size_t>(socket_->bytesAvailable()) < 4 + length) return;
        socket_->skip(4);
        const std::size_t at = record_.size();
        record_.resize(at + length);
        socket_->read(record_.data() + at, static_cast<qint64>(length));
        if (!(mark & kLastFragment)) continue;
        const std::string record = std::move(record_);
        record_.clear();
        const std::optional<Call> call = DecodeCall(record);
        if (!call) return Close();
        serving_ = true;
        serve_(*this, *call);
    }
}

void RpcConnection::Answer(const std::string& record) {
    if (closed_) return;
    std::array<char, 4> header;
    qToBigEndian<quint32>(kLastFragment | static_cast<quint32>(record.size()), header.data());
    socket_->write(header.data(), header.size());
    socket_->write(record.data(), static_cast<qint64>(record.size()));
    serving_ = false;
    // Later calls may wait in the buffer already: no signal comes for them.
    ReadRecords();
}

void RpcConnection::Close() {
    if (closed_) return;
    closed_ = true;
    socket_->abort();
    emit Closed(this);
}

}  // namespace vxi11

#include "gateway_client.h"

#include <QHostAddress>

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace scpi {
namespace {

// What is read ahead of the lines taken; while a client may not send, its data
// waits in the system's buffers, and TCP tells its sender to stop.
constexpr std::size_t kReadAhead = 4096;

std::string DurationText(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

}  // namespace

QString PeerName(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return QStringLiteral("?");
    const QHostAddress host(reinterpret_cast<const sockaddr*>(&address));
    const quint16 port = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                                       : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return host.toString() + ':' + QString::number(port);
}

// The socket is the system's, not Qt's: Qt's closes at the client's end of
// file, and the replies to what came before it would be lost.
GatewayClient::GatewayClient(int descriptor, supply::Origin origin, Instrument& instrument,
                             std::function<void(const std::string&)> log, std::chrono::milliseconds idleLimit,
                             QObject* parent)
    : QObject(parent),
      socket_(descriptor),
      origin_(origin),
      instrument_(instrument),
      readable_(descriptor, QSocketNotifier::Read),
      writable_(descriptor, QSocketNotifier::Write),
      session_(
          instrument, origin, [this](std::string text) { Reply(text); }, [this] { ReadLines(); }),
      log_(std::move(log)),
      peer_(PeerName(descriptor)),
      idleLimit_(idleLimit) {
    session_.Name("scpi " + peer_.toStdString());
    ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    writable_.setEnabled(false);
    connect(&readable_, &QSocketNotifier::activated, this, &GatewayClient::ReadLines);
    connect(&writable_, &QSocketNotifier::activated, this, [this] {
        WriteOut();
        if (!closed_ && ended_ && outbox_.empty()) Close();
    });
    idle_.setSingleShot(true);
    idle_.setInterval(idleLimit_);
    connect(&idle_, &QTimer::timeout, this, &GatewayClient::Idle);
    idle_.start();
}

GatewayClient::~GatewayClient() {
    if (closed_) return;
    instrument_.Clients().Leave(origin_);
    ::close(socket_);
}

void GatewayClient::Disconnect() {
    if (closed_) return;
    log_("SCPI client " + peer_.toStdString() + " disconnected at the panel");
    Close();
}

void GatewayClient::ReadLines() {
    // A send that completes at once comes back here from inside a line.
    if (reading_ || closed_ || ended_) return;
    reading_ = true;
    while (!closed_ && session_.Waiting() < Session::kMaxWaiting) {
        if (inbox_.empty() && !Fill()) break;
        TakeOne();
    }
    reading_ = false;
    if (closed_) return;
    if (ended_) return End();
    readable_.setEnabled(session_.Waiting() < Session::kMaxWaiting);
}

// The client has shut its side, or gone: which of the two, nothing tells until
// a reply finds it. So what it sent is answered as far as it can be at once,
// and its commands still waiting for the supply go with it.
void GatewayClient::End() {
    readable_.setEnabled(false);
    // The last line may end with the connection instead of a line end.
    if (inbox_.empty() && !partial_.empty() && session_.Waiting() < Session::kMaxWaiting) Take({}, true);
    if (closed_) return;
    session_.Leave();
    if (outbox_.empty()) Close();
}

bool GatewayClient::Fill() {
    if (ended_) return false;
    char buffer[kReadAhead];
    ssize_t length;
    do length = ::recv(socket_, buffer, sizeof buffer, 0);
    while (length < 0 && errno == EINTR);
    if (length > 0) {
        inbox_.append(buffer, static_cast<std::size_t>(length));
        idle_.start();
        return true;
    }
    if (length == 0) {
        ended_ = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        Close();
    }
    return false;
}

// One line of the inbox, or as much of one as fits a line with its CR LF and a
// byte more, so that an overlong line shows.
void GatewayClient::TakeOne() {
    const std::size_t most = kMaxLine + 3;
    const std::size_t lf = inbox_.find('\n');
    if (lf != std::string::npos && lf < most) {
        const std::string line = inbox_.substr(0, lf);
        inbox_.erase(0, lf + 1);
        return Take(line, true);
    }
    const std::size_t size = std::min(inbox_.size(), most);
    const std::string chunk = inbox_.substr(0, size);
    inbox_.erase(0, size);
    Take(chunk, false);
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
    if (outbox_.size() + text.size() > kMaxUnreadReplies) {
        log_("SCPI client " + peer_.toStdString() + " dropped: it does not read its replies");
        Close();
        return;
    }
    outbox_ += text;
    WriteOut();
}

void GatewayClient::WriteOut() {
    while (!closed_ && !outbox_.empty()) {
        const ssize_t written = ::send(socket_, outbox_.data(), outbox_.size(), MSG_NOSIGNAL);
        if (written > 0) {
            outbox_.erase(0, static_cast<std::size_t>(written));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            return Close();
        }
    }
    if (!closed_) writable_.setEnabled(!outbox_.empty());
}

// Commands still to run, or replies still on their way: the client waits for
// the gateway, not the other way round.
bool GatewayClient::Busy() const {
    int unsent = 0;
    if (::ioctl(socket_, SIOCOUTQ, &unsent) != 0) unsent = 0;
    return session_.Waiting() > 0 || !inbox_.empty() || !outbox_.empty() || unsent > 0;
}

void GatewayClient::Idle() {
    if (closed_) return;
    if (Busy()) return idle_.start();
    log_("SCPI client " + peer_.toStdString() + " closed: it sent nothing for " + DurationText(idleLimit_));
    Close();
}

void GatewayClient::Close() {
    if (closed_) return;
    closed_ = true;
    // Gone at once, not when the client object is: no tick in between sends for it.
    session_.Leave();
    instrument_.Clients().Leave(origin_);
    readable_.setEnabled(false);
    writable_.setEnabled(false);
    idle_.stop();
    ::close(socket_);
    emit Closed(this);
}

}  // namespace scpi

#include "http/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "http/event_stream.h"

namespace http {

namespace {

bool IsTokenChar(char c) {
    constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kSymbols.find(c) != std::string_view::npos;
}

std::string NumericHost(const sockaddr_storage& address, socklen_t length) {
    char host[NI_MAXHOST] = {};
    ::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
    return host;
}

std::string_view ReasonPhrase(int status) {
    switch (status) {
        case MHD_HTTP_BAD_REQUEST: return "Bad Request";
        case MHD_HTTP_NOT_FOUND: return "Not Found";
        case MHD_HTTP_METHOD_NOT_ALLOWED: return "Method Not Allowed";
        case MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE: return "Request Header Fields Too Large";
        default: return "Service Unavailable";
    }
}

// A response written on the socket itself, for a client the daemon does not
// answer; the connection closes after it.
void SendCanned(int fd, int status) {
    const std::string reason(ReasonPhrase(status));
    const std::string response =
        "HTTP/1.1 " + std::to_string(status) + ' ' + reason +
        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(reason.size() + 1) +
        "\r\nConnection: close\r\n\r\n" + reason + '\n';
    ::send(fd, response.data(), response.size(), MSG_NOSIGNAL);
}

// All the client has sent on the connection, taken by the daemon or not.
std::uint64_t ReceivedBytes(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length);
    return info.tcpi_bytes_received;
}

// Whether the client shut its sending side, all it sent having been read.
bool ClientEnded(int fd) {
    char byte;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Stops watching: a notifier may be what called here, or have its call on
// the way, so it goes once the loop is back, and says nothing before.
void Unwatch(std::unique_ptr<QSocketNotifier>& watch) {
    if (!watch) return;
    watch->setEnabled(false);
    watch->disconnect();
    watch.release()->deleteLater();
}

// Marks the request in hand: its head seen, and whether a body came.
char kHead;
char kBody;

}  // namespace

// One client's connection: first screened here, then libmicrohttpd's, then
// here again to its end, one single-shot timer bounding whichever wait it is
// in. The daemon works on a descriptor of its own, so that the socket
// outlives its close.
struct Server::Peer {
    enum State {
        kScreening,  // nothing read yet
        kRequest,
        kAnswering,
        kIdle,
        // Answered for the last time: its bytes read and let go until the
        // client closes, since closing with bytes unread would reset the
        // connection and lose the response on its way.
        kClosing,
    };
    Server* server;
    int fd;
    int daemonFd = -1;
    sockaddr_storage address;
    socklen_t addressLength;
    std::string host;
    State state = kScreening;
    bool dropping = false;
    QTimer deadline;
    std::unique_ptr<QSocketNotifier> watch;  // while screening, refusing or streaming suspended
    MHD_Connection* connection = nullptr;
    // Its event stream, while it reads one.
    const EventRoute* events = nullptr;
    std::optional<EventBacklog> backlog;
    bool suspended = false;
    // The bytes of the requests the daemon has taken: what the client sent
    // past them is the next request's.
    std::uint64_t consumed = 0;

    // Handed back to the daemon, which closes it on its next run: it holds
    // no place of its own. One answered for the last time still holds its
    // descriptor until its client closes, and counts.
    bool Leaving() const { return dropping && connection; }
    // Waiting on its client, not answering it: it may make room for another.
    bool Waiting() const { return state != kAnswering && !Leaving(); }
    void Await(State next, std::chrono::milliseconds limit) {
        state = next;
        deadline.start(limit);
    }
};

// libmicrohttpd's callbacks, with the server as their closure.
struct Callbacks {
    static Server::Peer* PeerOf(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Server::Peer*>(info->socket_context) : nullptr;
    }

    static void Notify(void* cls, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code) {
        auto* server = static_cast<Server*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            if (auto* peer = static_cast<Server::Peer*>(*context)) server->Close(*peer);
            return;
        }
        const int fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
        for (auto& peer : server->open_)
            if (peer->daemonFd == fd && !peer->connection) {
                peer->connection = connection;
                *context = peer.get();
            }
    }

    // The request line is in: whatever the wait was, it is a request's now.
    static void* RequestLine(void* cls, const char*, MHD_Connection* connection) {
        auto* server = static_cast<Server*>(cls);
        if (Server::Peer* peer = PeerOf(connection); peer && !peer->dropping)
            peer->Await(Server::Peer::kRequest, server->limits_.timeout);
        return nullptr;
    }

    static void Completed(void* cls, MHD_Connection* connection, void**, MHD_RequestTerminationCode) {
        auto* server = static_cast<Server*>(cls);
        Server::Peer* peer = PeerOf(connection);
        if (!peer) return;
        peer->events = nullptr;
        peer->backlog.reset();
        Unwatch(peer->watch);
        if (peer->dropping) return;
        // Bytes after the request (one the daemon took for blank lines, say)
        // begin the next one, and have a request's time.
        if (ReceivedBytes(peer->fd) > peer->consumed)
            peer->Await(Server::Peer::kRequest, server->limits_.timeout);
        else
            peer->Await(Server::Peer::kIdle, server->limits_.idleTimeout);
        // A client that shut its sending side has asked all it will: unless a
        // request it sent before is taken up at once, the connection ends.
        if (ClientEnded(peer->fd)) peer->deadline.start(0);
    }

    static MHD_Result Queue(MHD_Connection* connection, int status, MHD_Response* response, bool close) {
        if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result queued = MHD_queue_response(connection, unsigned(status), response);
        MHD_destroy_response(response);
        return queued;
    }

    static MHD_Result Text(MHD_Connection* connection, int status, std::string_view type, const std::string& body,
                           bool close) {
        MHD_Response* response =
            MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, std::string(type).c_str());
        if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET");
        return Queue(connection, status, response, close);
    }

    static MHD_Result Error(MHD_Connection* connection, int status, bool close) {
        return Text(connection, status, "text/plain; charset=utf-8", std::string(ReasonPhrase(status)) + '\n', close);
    }

    static ssize_t ReadEvents(void* cls, std::uint64_t, char* out, std::size_t size) {
        auto* peer = static_cast<Server::Peer*>(cls);
        if (peer->dropping) return MHD_CONTENT_READER_END_WITH_ERROR;
        if (const std::size_t taken = peer->backlog->Take(out, size)) return ssize_t(taken);
        // Until the next event; meanwhile only the client's leaving is watched for.
        MHD_suspend_connection(peer->connection);
        peer->suspended = true;
        Unwatch(peer->watch);
        peer->watch = std::make_unique<QSocketNotifier>(peer->fd, QSocketNotifier::Read);
        QObject::connect(peer->watch.get(), &QSocketNotifier::activated, peer->server, [peer] {
            char byte;
            const ssize_t n = ::recv(peer->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            // Gone, or saying more than a stream's reader should: either way
            // nothing here to wait for.
            peer->watch->setEnabled(false);
            if (n <= 0) peer->server->Drop(*peer);
        });
        return 0;
    }

    static MHD_Result Events(Server& server, Server::Peer& peer, MHD_Connection* connection, const EventRoute& route) {
        if (server.EventClients() >= server.limits_.maxEventClients)
            return Error(connection, MHD_HTTP_SERVICE_UNAVAILABLE, false);
        peer.events = &route;
        peer.backlog.emplace(server.limits_.eventBacklogBytes);
        peer.backlog->Add(EventText(route.current()));
        // Open as long as both ends are.
        peer.deadline.stop();
        MHD_Response* response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, ReadEvents, &peer, nullptr);
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, kEventStreamType);
        MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
        return Queue(connection, MHD_HTTP_OK, response, false);
    }

    // Two would leave it open which host a request is for (and behind a proxy,
    // which one it checked).
    static int HostHeaders(MHD_Connection* connection) {
        int count = 0;
        MHD_get_connection_values(
            connection, MHD_HEADER_KIND,
            [](void* counted, MHD_ValueKind, const char* key, const char*) {
                if (strcasecmp(key, MHD_HTTP_HEADER_HOST) == 0) ++*static_cast<int*>(counted);
                return MHD_YES;
            },
            &count);
        return count;
    }

    static MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                             const char*, std::size_t* uploadSize, void** request) {
        auto* server = static_cast<Server*>(cls);
        Server::Peer* peer = PeerOf(connection);
        if (!peer) return MHD_NO;
        // The head only: the body, if any, comes in the calls that follow,
        // and a response queued now would close the connection.
        if (!*request) {
            *request = &kHead;
            const std::size_t head =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE)->header_size;
            // Past the limit, in the room the daemon keeps beyond it: told
            // here, as the daemon may have too little left for a response.
            if (head > server->limits_.maxRequestBytes) {
                SendCanned(peer->fd, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE);
                return MHD_NO;
            }
            peer->consumed += head;
            peer->Await(Server::Peer::kAnswering, server->limits_.timeout);
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            *request = &kBody;
            peer->consumed += *uploadSize;
            *uploadSize = 0;
            return MHD_YES;
        }
        // Nothing is taken in; a client that sends bodies starts afresh.
        const bool close =
            *request == &kBody ||
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
        const std::optional<std::string_view> path = TargetPath(url);
        if (!path || HostHeaders(connection) > 1) return Error(connection, MHD_HTTP_BAD_REQUEST, true);
        const TextRoute* text = server->routes_.Text(*path);
        const EventRoute* events = text ? nullptr : server->routes_.Events(*path);
        if (!text && !events) return Error(connection, MHD_HTTP_NOT_FOUND, close);
        if (std::string_view(method) != MHD_HTTP_METHOD_GET)
            return Error(connection, MHD_HTTP_METHOD_NOT_ALLOWED, close);
        if (text) {
            const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
            return Text(connection, MHD_HTTP_OK, text->contentType, text->body({host ? host : ""}), close);
        }
        return Events(*server, *peer, connection, *events);
    }
};

Server::Server(Routes routes, ServerLimits limits, QObject* parent)
    : QObject(parent), routes_(std::move(routes)), limits_(limits) {
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &Server::Run);
}

Server::~Server() {
    if (daemon_) {
        // A suspended connection would outlive the daemon.
        for (auto& peer : open_)
            if (peer->suspended) MHD_resume_connection(peer->connection);
        MHD_stop_daemon(daemon_);
    }
    for (auto& peer : open_) ::close(peer->fd);
    if (listening_ >= 0) ::close(listening_);
}

bool Server::Listen(quint16 port, const QHostAddress& address) {
    const QString host =
        address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString() + "]" : address.toString();
    const auto fail = [&](int error) {
        error_ = QStringLiteral("%1:%2: %3").arg(host).arg(port).arg(QString::fromLocal8Bit(std::strerror(error)));
        if (listening_ >= 0) ::close(listening_);
        listening_ = -1;
        return false;
    };
    sockaddr_storage where{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto& six = reinterpret_cast<sockaddr_in6&>(where);
        six.sin6_family = AF_INET6;
        six.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&six.sin6_addr, bytes.c, sizeof bytes.c);
        length = sizeof six;
    } else {
        auto& four = reinterpret_cast<sockaddr_in&>(where);
        four.sin_family = AF_INET;
        four.sin_port = htons(port);
        four.sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof four;
    }
    listening_ = ::socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listening_ < 0) return fail(errno);
    const int on = 1;
    ::setsockopt(listening_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listening_, reinterpret_cast<sockaddr*>(&where), length) != 0 || ::listen(listening_, 64) != 0)
        return fail(errno);
    ::getsockname(listening_, reinterpret_cast<sockaddr*>(&where), &length);
    port_ = ntohs(where.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(where).sin6_port
                                              : reinterpret_cast<sockaddr_in&>(where).sin_port);
    // Where it did bind, as the system says, not what it was asked.
    address_ = QHostAddress(reinterpret_cast<const sockaddr*>(&where));
    // Timeouts are the peers' own; the connection cap is enforced on accept,
    // this one only bounds connections already let go and not yet closed.
    // A connection's memory holds the head, its parsed headers and the
    // response's head: twice the head's limit leaves room for a response to
    // any head within it, and one past it is refused by the check above.
    daemon_ = MHD_start_daemon(
        MHD_USE_EPOLL | MHD_USE_NO_LISTEN_SOCKET | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, Callbacks::Answer,
        this, MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits_.maxRequestBytes + 2048, MHD_OPTION_CONNECTION_LIMIT,
        unsigned(4 * limits_.maxConnections), MHD_OPTION_CONNECTION_TIMEOUT, 0u, MHD_OPTION_STRICT_FOR_CLIENT, 1,
        MHD_OPTION_NOTIFY_CONNECTION, Callbacks::Notify, this, MHD_OPTION_NOTIFY_COMPLETED, Callbacks::Completed, this,
        MHD_OPTION_URI_LOG_CALLBACK, Callbacks::RequestLine, this, MHD_OPTION_END);
    if (!daemon_) return fail(ENOMEM);
    accepting_ = std::make_unique<QSocketNotifier>(listening_, QSocketNotifier::Read);
    connect(accepting_.get(), &QSocketNotifier::activated, this, &Server::Accept);
    activity_ = std::make_unique<QSocketNotifier>(MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd,
                                                  QSocketNotifier::Read);
    connect(activity_.get(), &QSocketNotifier::activated, this, &Server::Run);
    error_.clear();
    return true;
}

int Server::EventClients() const {
    return int(std::count_if(open_.begin(), open_.end(), [](const auto& peer) { return peer->events != nullptr; }));
}

void Server::Publish(std::string_view path, std::string_view data) {
    std::optional<std::string> event;
    for (auto& peer : open_) {
        if (!peer->events || peer->events->path != path || peer->dropping) continue;
        if (!event) event = EventText(data);
        if (!peer->backlog->Add(*event)) {
            Drop(*peer);
            continue;
        }
        if (peer->suspended) Resume(*peer);
    }
}

void Server::Resume(Peer& peer) {
    peer.suspended = false;
    Unwatch(peer.watch);
    MHD_resume_connection(peer.connection);
    // The daemon takes it up on its next run, which nothing else may bring soon.
    due_.start(0);
}

Server::Peer* Server::MakeRoomFor(const std::string& address, bool* refused) {
    std::map<std::string, int> held;
    int open = 0;
    for (const auto& peer : open_)
        if (!peer->Leaving()) {
            ++held[peer->host];
            ++open;
        }
    std::string crowded;
    if (held[address] >= limits_.maxConnectionsPerPeer)
        crowded = address;
    else if (open >= limits_.maxConnections)
        crowded = std::max_element(held.begin(), held.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first;
    *refused = false;
    if (crowded.empty()) return nullptr;
    for (auto& peer : open_)
        if (peer->Waiting() && peer->host == crowded) return peer.get();
    *refused = true;
    return nullptr;
}

void Server::Accept() {
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd =
            ::accept4(listening_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        const std::string host = NumericHost(address, length);
        bool refused = false;
        if (Peer* oldest = MakeRoomFor(host, &refused)) Drop(*oldest);
        if (refused) {
            ::close(fd);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        Peer* p = peer.get();
        p->server = this;
        p->fd = fd;
        p->address = address;
        p->addressLength = length;
        p->host = host;
        p->deadline.setSingleShot(true);
        connect(&p->deadline, &QTimer::timeout, this, [this, p] { Drop(*p); });
        // A client that connects and says nothing has a request's time, not
        // an idle connection's.
        p->Await(Peer::kScreening, limits_.timeout);
        p->watch = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(p->watch.get(), &QSocketNotifier::activated, this, [this, p] { Screen(*p); });
        open_.push_back(std::move(peer));
    }
}

// What a request starts with: a method's token. Anything else (a TLS hello,
// noise) is no HTTP and is told so at once, where libmicrohttpd would wait
// for a line's end.
void Server::Screen(Peer& peer) {
    char first;
    const ssize_t n = ::recv(peer.fd, &first, 1, MSG_PEEK);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
        Drop(peer);
        return;
    }
    if (IsTokenChar(first))
        HandOver(peer);
    else
        Refuse(peer);
}

void Server::Refuse(Peer& peer) {
    SendCanned(peer.fd, MHD_HTTP_BAD_REQUEST);
    Close(peer);
}

void Server::HandOver(Peer& peer) {
    Unwatch(peer.watch);
    peer.state = Peer::kRequest;
    peer.daemonFd = ::fcntl(peer.fd, F_DUPFD_CLOEXEC, 0);
    // The daemon closes its descriptor even when it cannot take it.
    if (peer.daemonFd < 0 ||
        MHD_add_connection(daemon_, peer.daemonFd, reinterpret_cast<const sockaddr*>(&peer.address),
                           peer.addressLength) != MHD_YES) {
        Drop(peer);
        return;
    }
    Run();
}

void Server::Close(Peer& peer) {
    peer.connection = nullptr;
    // The daemon's descriptor is closed, its number free for another.
    peer.daemonFd = -1;
    peer.suspended = false;
    peer.dropping = true;
    peer.Await(Peer::kClosing, limits_.timeout);
    ::shutdown(peer.fd, SHUT_WR);
    Unwatch(peer.watch);
    peer.watch = std::make_unique<QSocketNotifier>(peer.fd, QSocketNotifier::Read);
    connect(peer.watch.get(), &QSocketNotifier::activated, this, [this, p = &peer] {
        char buffer[4096];
        const ssize_t n = ::recv(p->fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) Drop(*p);
    });
}

void Server::Drop(Peer& peer) {
    if (!peer.connection) {
        Unwatch(peer.watch);
        ::close(peer.fd);
        Forget(&peer);
        return;
    }
    // The daemon's to close: it finds the socket shut on its next run.
    if (peer.dropping) return;
    peer.dropping = true;
    peer.deadline.stop();
    ::shutdown(peer.fd, SHUT_RDWR);
    if (peer.suspended) Resume(peer);
}

void Server::Forget(Peer* peer) {
    const auto it = std::find_if(open_.begin(), open_.end(), [peer](const auto& p) { return p.get() == peer; });
    if (it == open_.end()) return;
    // Its timer may be what called here.
    (*it)->deadline.stop();
    Unwatch((*it)->watch);
    std::unique_ptr<Peer> gone = std::move(*it);
    open_.erase(it);
    QTimer::singleShot(0, [gone = std::shared_ptr<Peer>(std::move(gone))] {});
}

void Server::Run() {
    MHD_run(daemon_);
    // A connection whose buffer filled in that pass is judged only in the
    // next, and it says no timeout meanwhile.
    MHD_run(daemon_);
    // A client that shut its sending side before its request was whole will
    // never finish it, and the daemon would wait for the rest to the request's
    // limit. Told on the next turn, after any answer the daemon still makes.
    for (auto& peer : open_)
        if (peer->state == Peer::kRequest && peer->connection && !peer->dropping && ClientEnded(peer->fd))
            peer->deadline.start(0);
    MHD_UNSIGNED_LONG_LONG wait = 0;
    if (MHD_get_timeout(daemon_, &wait) == MHD_YES)
        due_.start(std::chrono::milliseconds(wait));
    else
        due_.stop();
}

}  // namespace http

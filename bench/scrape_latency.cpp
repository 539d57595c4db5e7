// A scrape's round trip: GET /metrics against the running panel, and against
// the floor, a minimal Qt TCP server in this process that answers every
// request with the panel's own response, captured once. A client thread
// alternates between the two, each on a connection it keeps, as Prometheus
// keeps its scrape connection.
//   scrape_latency PANEL_PORT RUNS
// Or a scraper as Prometheus is one: GET /metrics once a second on one kept
// connection, opened again should the server close it, until killed; with
// --close, one connection a scrape instead.
//   scrape_latency --every-second [--close] PANEL_PORT
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kRequest = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/plain\r\n\r\n";
constexpr const char* kClosingRequest =
    "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/plain\r\nConnection: close\r\n\r\n";

// A client connection to a loopback port; invalid when the connect failed.
class Connection {
public:
    explicit Connection(quint16 port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        timeval limit{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        valid_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() { ::close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // One request's whole response, read to the end its Content-Length
    // gives; empty when none came.
    std::string Get(const char* request) {
        if (!valid_ || ::send(fd_, request, std::strlen(request), MSG_NOSIGNAL) < 0) return Fail();
        std::string response;
        char buffer[16384];
        for (;;) {
            const std::size_t head = response.find("\r\n\r\n");
            const std::size_t length = response.find("\r\nContent-Length: ");
            if (head != std::string::npos && length < head) {
                const std::size_t end = head + 4 + std::strtoul(response.c_str() + length + 18, nullptr, 10);
                if (response.size() >= end) return response;
            }
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return Fail();
            response.append(buffer, std::size_t(n));
        }
    }
    bool Valid() const { return valid_; }

private:
    std::string Fail() {
        valid_ = false;
        return {};
    }

    int fd_;
    bool valid_ = false;
};

double MedianUs(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

[[noreturn]] void ScrapeEverySecond(quint16 port, bool closeEach) {
    std::unique_ptr<Connection> connection;
    for (auto next = std::chrono::steady_clock::now();; next += std::chrono::seconds(1)) {
        if (!connection || !connection->Valid()) connection = std::make_unique<Connection>(port);
        connection->Get(closeEach ? kClosingRequest : kRequest);
        if (closeEach) connection.reset();
        std::this_thread::sleep_until(next + std::chrono::seconds(1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--every-second") == 0) {
        const bool closeEach = argc == 4 && std::strcmp(argv[2], "--close") == 0;
        ScrapeEverySecond(static_cast<quint16>(std::atoi(argv[argc - 1])), closeEach);
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: scrape_latency PANEL_PORT RUNS\n"
                     "       scrape_latency --every-second [--close] PANEL_PORT\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const auto panelPort = static_cast<quint16>(std::atoi(argv[1]));
    const int runs = std::atoi(argv[2]);
    const std::string captured = Connection(panelPort).Get(kRequest);
    if (captured.rfind("HTTP/1.1 200", 0) != 0) {
        std::fprintf(stderr, "scrape_latency: no 200 from the panel on port %u\n", panelPort);
        return 1;
    }
    const QByteArray answer = QByteArray::fromStdString(captured);

    // Answers each request's head as it completes, and keeps the connection.
    QTcpServer floor;
    if (!floor.listen(QHostAddress::LocalHost, 0)) return 1;
    QObject::connect(&floor, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = floor.nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received, &answer] {
                *received += socket->readAll();
                for (qsizetype end; (end = received->indexOf("\r\n\r\n")) >= 0;) {
                    received->remove(0, end + 4);
                    socket->write(answer);
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });

    std::vector<double> panelUs;
    std::vector<double> floorUs;
    bool same = true;
    std::thread client([&] {
        Connection panel(panelPort);
        Connection floored(floor.serverPort());
        const auto timed = [](Connection& connection, std::vector<double>& into) {
            const auto start = std::chrono::steady_clock::now();
            const std::string response = connection.Get(kRequest);
            into.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            return response;
        };
        for (int i = 0; i < runs && panel.Valid() && floored.Valid(); ++i) {
            // The panel's body changes with its readings, by a few bytes at most.
            timed(panel, panelUs);
            same = timed(floored, floorUs) == captured && same;
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    client.join();
    if (int(panelUs.size()) != runs || int(floorUs.size()) != runs) {
        std::fprintf(stderr, "scrape_latency: a connection closed after %zu scrapes\n", panelUs.size());
        return 1;
    }
    if (!same) std::fprintf(stderr, "scrape_latency: the floor's response differed from the panel's\n");
    std::printf("scrape_body_bytes %zu\n", captured.size());
    std::printf("scrape_panel_us %.1f\n", MedianUs(panelUs));
    std::printf("scrape_floor_us %.1f\n", MedianUs(floorUs));
    return 0;
}

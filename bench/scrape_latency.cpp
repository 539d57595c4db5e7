// A scrape's round trip: GET /metrics against the running panel, and against
// the floor, a minimal Qt TCP server in this process that answers every
// request with the panel's own response, captured once. A client thread
// alternates between the two, one connection a request as Prometheus's
// scrapes come.
//   scrape_latency PANEL_PORT RUNS
#include <arpa/inet.h>
#include <netinet/in.h>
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
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kRequest = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/plain\r\n\r\n";

// The whole response, read until the server closes; empty when none came.
std::string Scrape(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = kRequest;
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[16384];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return response;
}

double MedianUs(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: scrape_latency PANEL_PORT RUNS\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const auto panelPort = static_cast<quint16>(std::atoi(argv[1]));
    const int runs = std::atoi(argv[2]);
    const std::string captured = Scrape(panelPort);
    if (captured.rfind("HTTP/1.1 200", 0) != 0) {
        std::fprintf(stderr, "scrape_latency: no 200 from the panel on port %u\n", panelPort);
        return 1;
    }
    const QByteArray answer = QByteArray::fromStdString(captured);

    QTcpServer floor;
    if (!floor.listen(QHostAddress::LocalHost, 0)) return 1;
    QObject::connect(&floor, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = floor.nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received, &answer] {
                *received += socket->readAll();
                if (!received->contains("\r\n\r\n")) return;
                socket->write(answer);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });

    std::vector<double> panelUs;
    std::vector<double> floorUs;
    bool same = true;
    std::thread client([&] {
        const auto timed = [](quint16 port, std::vector<double>& into) {
            const auto start = std::chrono::steady_clock::now();
            const std::string response = Scrape(port);
            into.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            return response;
        };
        for (int i = 0; i < runs; ++i) {
            // The panel's body changes with its readings, by a few bytes at most.
            timed(panelPort, panelUs);
            same = timed(floor.serverPort(), floorUs) == captured && same;
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    client.join();
    if (!same) std::fprintf(stderr, "scrape_latency: the floor's response differed from the panel's\n");
    std::printf("scrape_body_bytes %zu\n", captured.size());
    std::printf("scrape_panel_us %.1f\n", MedianUs(panelUs));
    std::printf("scrape_floor_us %.1f\n", MedianUs(floorUs));
    return 0;
}

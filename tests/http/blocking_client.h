// A blocking client on loopback for the server's tests, and a way to run its
// conversation off the thread whose event loop the server runs on.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>

namespace http_test {

using namespace std::chrono_literals;

// A blocking client on its own thread, so that the server's event loop runs
// on the test's.
class Client {
public:
    // from: a loopback address of the client's own, as another machine would have.
    explicit Client(quint16 port, const char* from = nullptr) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &source.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Never wait past what any test allows.
        timeval limit{3, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void Send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void HalfClose() { ::shutdown(fd_, SHUT_WR); }
    // The first count responses, each to the end of its Content-Length; fewer
    // when the server closes or 3 s pass first.
    std::string ReadResponses(int count) {
        std::string received;
        std::size_t end = 0;
        for (int got = 0; got < count;) {
            const std::size_t head = received.find("\r\n\r\n", end);
            const std::size_t length = received.find("Content-Length: ", end);
            if (head != std::string::npos && length < head) {
                const std::size_t responseEnd = head + 4 + std::stoul(received.substr(length + 16));
                if (received.size() >= responseEnd) {
                    end = responseEnd;
                    ++got;
                    continue;
                }
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received.append(buffer, std::size_t(n));
        }
        return received;
    }
    // What has come by now, waiting for some; empty when the server closed
    // or nothing came within 3 s.
    std::string ReadSome() {
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
    }
    // Until the text holds what, or the server closes, or 3 s pass.
    std::string ReadUntil(const std::string& what) {
        std::string received;
        while (received.find(what) == std::string::npos) {
            const std::string more = ReadSome();
            if (more.empty()) break;
            received += more;
        }
        return received;
    }
    // Everything until the server closes; timedOut when it did not within 3 s.
    std::string ReadToEnd(bool* timedOut = nullptr) {
        std::string received;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                received.append(buffer, std::size_t(n));
                continue;
            }
            if (timedOut) *timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            return received;
        }
    }

private:
    int fd_;
};

// Runs a client's whole conversation off the test's thread while the server
// serves; what it returns once it is done.
template <typename F>
auto Off(F conversation) {
    auto done = std::async(std::launch::async, std::move(conversation));
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.wait_for(0s) == std::future_status::ready; }, 10000));
    return done.get();
}

inline std::string StatusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

}  // namespace http_test

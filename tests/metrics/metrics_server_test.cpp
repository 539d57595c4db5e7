// The server as a client on the network meets it: real sockets on loopback,
// a port of the system's choosing, short limits injected.
#include "metrics/metrics_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A blocking client on its own thread, so that the server's event loop runs
// on the test's.
class Client {
public:
    // Connects right away. On loopback the system completes the handshake for a listening socket
    // by itself, so this returns even while the server's event loop is not running.
    explicit Client(quint16 port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Never wait past what any test allows.
        timeval limit{3, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Closing here is what frees the connection on the server's side. The object is the
    // descriptor's only owner, hence no copies: a second one would close the same number again.
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return connected_; }
    // The server may have closed already, as in the oversize rows, and without MSG_NOSIGNAL the
    // resulting SIGPIPE would end the whole test program. The result is dropped because the tests
    // judge by what comes back.
    void Send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Ends only the sending side: the server sees the end of input, while its response can still
    // be read.
    void HalfClose() { ::shutdown(fd_, SHUT_WR); }
    // Everything until the server closes; timedOut when it did not within 3 s.
    std::string ReadToEnd(bool* timedOut = nullptr) {
        std::string received;
        char buffer[4096];
        for (;;) {
            // The 3 s limit applies to each recv, not to the whole conversation, so it starts anew
            // after every piece received.
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                received.append(buffer, std::size_t(n));
                continue;
            }
            // An expired receive limit shows as EAGAIN. A return of 0 is an orderly close, and a
            // reset is another error; both count as closed by the server, not as timed out.
            if (timedOut) *timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            return received;
        }
    }

private:
    int fd_;
    bool connected_ = false;
};

// Runs a client's whole conversation off the test's thread while the server
// serves; what it returns once it is done.
template <typename F>
auto Off(F conversation) {
    // The policy is given explicitly because the default may defer the call. wait_for would then
    // never report ready and the conversation would never start.
    auto done = std::async(std::launch::async, std::move(conversation));
    // qWaitFor keeps processing events between its checks, which lets the server on this thread
    // accept and answer. Blocking on the future here would leave the client without a reply.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.wait_for(0s) == std::future_status::ready; }, 10000));
    // Also rethrows what the conversation threw, and makes everything the client thread wrote,
    // such as timedOut, visible to the test.
    return done.get();
}

// An empty response gives an empty line, which is how the table writes a close without an answer.
// Without a line break the whole text is returned.
std::string StatusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

const std::string kGood = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string kBody = "zeltrik_link_up 1\n";

class Server : public ::testing::Test {
protected:
    void Start(MetricsServerLimits limits) {
        // The new server is built before the assignment destroys the old one. The two don't
        // compete for a port, since each asks for any free one.
        server_ = std::make_unique<MetricsServer>([] { return kBody; }, limits);
        // Port 0 lets the system choose, so Port() is of use only after this. A failed ASSERT
        // leaves just this function, but GoogleTest skips the test body when that happens during
        // SetUp.
        ASSERT_TRUE(server_->Listen(0)) << server_->ErrorString().toStdString();
    }
    // 300 ms is long enough for the three 30 ms pauses of good_in_pieces, 90 ms in all, and short
    // enough for a silent connection to be closed well within the 2 s the test allows.
    void SetUp() override { Start({.maxRequestBytes = 8192, .timeout = 300ms, .maxConnections = 16}); }

    quint16 Port() const { return server_->Port(); }
    std::string Get() {
        // The port is read here and copied, so the client's thread never touches the server
        // object.
        return Off([port = Port()] {
            Client c(port);
            c.Send(kGood);
            return c.ReadToEnd();
        });
    }
    // Every connection gone, and the next scrape served.
    void ExpectStillServing() {
        // The count drops only while events are processed, so this has to wait and not just look.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server_->Connections() == 0; }, 5000)) << server_->Connections();
        EXPECT_EQ(StatusLine(Get()), "HTTP/1.1 200 OK");
    }

    std::unique_ptr<MetricsServer> server_;
};

struct Conversation {
    const char* name;
    std::vector<std::string> chunks;  // sent with a pause between them
    bool halfClose;
    std::string statusLine;  // empty: closed without a response
    int responses;           // how many status lines come back
};
void PrintTo(const Conversation& c, std::ostream* os) { *os << c.name; }

// Server is already a GoogleTest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Requests : public Server, public ::testing::WithParamInterface<Conversation> {};

TEST_P(Requests, AnsweredThenClosedAndTheServerGoesOn) {
    const Conversation& talk = GetParam();
    bool timedOut = false;
    const auto started = std::chrono::steady_clock::now();
    const std::string response = Off([&, port = Port()] {
        Client c(port);
        for (std::size_t i = 0; i < talk.chunks.size(); ++i) {
            // Without the pause TCP could join the chunks, and the server would hardly ever see a
            // request in pieces.
            if (i > 0) std::this_thread::sleep_for(30ms);
            c.Send(talk.chunks[i]);
        }
        if (talk.halfClose) c.HalfClose();
        return c.ReadToEnd(&timedOut);
    });
    EXPECT_FALSE(timedOut) << "the server left the connection open";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(StatusLine(response), talk.statusLine) << response;
    int responses = 0;
    // Stepping one past each match keeps find from returning the same one forever. With one
    // response the first search finds it, the next finds nothing, and the count stays 1.
    for (std::size_t at = 0; (at = response.find("HTTP/1.1 ", at)) != std::string::npos; ++at) ++responses;
    EXPECT_EQ(responses, talk.responses) << response;
    ExpectStillServing();
}

// 7 + 8192 + 2 = 8201 bytes, so this one header is already over the fixture's maxRequestBytes of
// 8192. It has to grow if that limit does.
const std::string kPad = "X-Pad: " + std::string(8192, 'a') + "\r\n";

// An oversized request is closed without any response here, while a malformed one gets its 400.
// The silent row sends nothing, so the timeout has to run from the connection itself and not from
// the first byte. The two binary rows give their lengths, 9 and 11, because they contain NUL
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, Requests,
    ::testing::Values(
        Conversation{"good", {kGood}, false, "HTTP/1.1 200 OK", 1},
        Conversation{
            "good_in_pieces", {"GET /met", "rics HTTP/1.1\r\nHo", "st: a\r\n", "\r\n"}, false, "HTTP/1.1 200 OK", 1},
        Conversation{"wrong_path", {"GET /status HTTP/1.1\r\nHost: a\r\n\r\n"}, false, "HTTP/1.1 404 Not Found", 1},
        Conversation{"wrong_method",
                     {"DELETE /metrics HTTP/1.1\r\nHost: a\r\n\r\n"},
                     false,
                     "HTTP/1.1 405 Method Not Allowed",
                     1},
        Conversation{"malformed", {"GET /metrics HTTP/1.1\r\nno colon\r\n\r\n"}, false, "HTTP/1.1 400 Bad Request", 1},
        Conversation{"oversize", {"GET /metrics HTTP/1.1\r\nHost: a\r\n" + kPad + "\r\n"}, false, "", 0},
        Conversation{"oversize_in_pieces", {"GET /metrics HTTP/1.1\r\n", kPad, kPad}, false, "", 0},
        // Never completed: the injected timeout closes it.
        Conversation{"slow", {"GET /metrics HTTP/1.1\r\n"}, false, "", 0}, Conversation{"silent", {}, false, "", 0},
        Conversation{"half_closed_after_request", {kGood}, true, "HTTP/1.1 200 OK", 1},
        Conversation{"half_closed_mid_request", {"GET /metrics HTTP/1.1\r\n"}, true, "", 0},
        // One response, then the close: the client asks again for the rest.
        Conversation{"pipelined", {kGood + kGood}, false, "HTTP/1.1 200 OK", 1},
        Conversation{"pipelined_after_the_response", {kGood, kGood}, false, "HTTP/1.1 200 OK", 1},
        Conversation{
            "binary_noise", {std::string("\x00\xff\x13\x37\r\n\r\n\x80", 9)}, false, "HTTP/1.1 400 Bad Request", 1},
        Conversation{"tls_client_hello",
                     {std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11)},
                     false,
                     "HTTP/1.1 400 Bad Request",
                     1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Server, ServesTheBodyWithItsTypeAndLength) {
    const std::string response = Get();
    EXPECT_NE(response.find("\r\nContent-Type: text/plain; version=0.0.4\r\n"), std::string::npos) << response;
    EXPECT_NE(response.find("\r\nContent-Length: " + std::to_string(kBody.size()) + "\r\n"), std::string::npos);
    EXPECT_NE(response.find("\r\nConnection: close\r\n"), std::string::npos);
    // The body must follow the blank line directly and nothing may come after it.
    EXPECT_TRUE(response.ends_with("\r\n\r\n" + kBody)) << response;
}

TEST_F(Server, AsksForTheBodyAnewForEachScrape) {
    int scrapes = 0;
    // Replaces the server from SetUp with one on its default limits. The number in the body
    // changes with each call, so a stored body would show "n 1" twice.
    server_ = std::make_unique<MetricsServer>([&] { return "n " + std::to_string(++scrapes) + "\n"; });
    ASSERT_TRUE(server_->Listen(0));
    EXPECT_TRUE(Get().ends_with("\r\n\r\nn 1\n"));
    EXPECT_TRUE(Get().ends_with("\r\n\r\nn 2\n"));
}

TEST_F(Server, ConnectionsPastTheLimitAreClosedAtOnce) {
    // With 20 s the sixteen idle connections outlast the test, and a quick close of the next one
    // cannot be the timeout's doing.
    Start({.maxRequestBytes = 8192, .timeout = 20s, .maxConnections = 16});
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 16; ++i) held.push_back(std::make_unique<Client>(Port()));
    // The clients are connected before the server has accepted them; it does so only while this
    // wait runs its events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_->Connections() == 16; }, 5000)) << server_->Connections();
    const auto started = std::chrono::steady_clock::now();
    bool timedOut = false;
    const std::string response = Off([&, port = Port()] {
        Client c(port);
        c.Send(kGood);
        return c.ReadToEnd(&timedOut);
    });
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(response, "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "closed at once, not at the timeout";
    // The refused connection neither took a place nor pushed out one that was held.
    EXPECT_EQ(server_->Connections(), 16);
    // The server's own timeout of 20 s would come too late for the 5 s that the next check waits,
    // so the clients must go first.
    held.clear();
    ExpectStillServing();
}

// Start passes nothing but a port, so this is the default address of Listen.
TEST_F(Server, ListensOnLoopbackUnlessTold) { EXPECT_EQ(server_->Address(), QHostAddress(QHostAddress::LocalHost)); }

TEST_F(Server, SaysWhereAndWhyItCannotListen) {
    MetricsServer second([] { return std::string(); });
    // The fixture's server still holds this port, so a second listener cannot have it.
    EXPECT_FALSE(second.Listen(Port()));
    const std::string taken = second.ErrorString().toStdString();
    EXPECT_NE(taken.find("127.0.0.1:" + std::to_string(Port()) + ": "), std::string::npos) << taken;
    // An address of no interface here (a documentation address).
    EXPECT_FALSE(second.Listen(0, QHostAddress("192.0.2.1")));
    // The message has to name this attempt and not the earlier one. The port reads 0 because that
    // was asked for and none was assigned.
    EXPECT_NE(second.ErrorString().toStdString().find("192.0.2.1:0: "), std::string::npos)
        << second.ErrorString().toStdString();
}

}  // namespace

#include "scpi/gateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scpi {
namespace {

constexpr int kDeadlineMs = 5000;

// Runs the event loop until the condition holds or the deadline passes.
bool WaitFor(const std::function<bool()>& condition, int deadlineMs = kDeadlineMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadlineMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void Spin(int ms) {
    WaitFor([] { return false; }, ms);
}

Readings Online() {
    Readings readings;
    readings.values[kVoltage] = {"12.00", 12.0, true};
    readings.online = true;
    readings.status = decode::Status{.output = true, .remote = true};
    return readings;
}

class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gateway.Listen("127.0.0.1", 0), std::nullopt);
        gateway.Observe(Online());
    }

    std::unique_ptr<QTcpSocket> Connect() {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, gateway.Port());
        EXPECT_TRUE(socket->waitForConnected(kDeadlineMs));
        return socket;
    }

    // Sends the line (if any) and waits for the next reply.
    static std::string Ask(QTcpSocket& socket, const std::string& line) {
        socket.write(line.data(), static_cast<qint64>(line.size()));
        if (!WaitFor([&] { return socket.canReadLine(); })) return "(no reply)";
        return socket.readLine().toStdString();
    }

    bool Logged(const std::string& part) const {
        for (const auto& line : log) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> sent;
    std::vector<std::function<void()>> pending;
    bool sendAtOnce = true;
    std::vector<std::string> log;
    Gateway gateway{[this](std::string line, std::function<void()> done) {
                        sent.push_back(std::move(line));
                        if (sendAtOnce) {
                            done();
                        } else {
                            pending.push_back(std::move(done));
                        }
                    },
                    "1.2.3", [this](const std::string& line) { log.push_back(line); }};
};

TEST_F(GatewayTest, AnswersQueriesAndSendsCommands) {
    auto client = Connect();
    EXPECT_EQ(Ask(*client, "*IDN?\n"), "TALVEN,Remote Control Tester,0,1.2.3\n");
    EXPECT_EQ(Ask(*client, "MEAS:VOLT?\r\n"), "12.00\n");
    EXPECT_EQ(Ask(*client, "VOLT 5;*OPC?\n"), "1\n");
    EXPECT_EQ(sent, std::vector<std::string>{"SV 05.00"});
}

TEST_F(GatewayTest, ServesTwoClientsEachWithItsOwnErrors) {
    auto first = Connect();
    auto second = Connect();
    // The first client's error is in before the second asks for its own.
    EXPECT_EQ(Ask(*first, "FOO\n*OPC?\n"), "1\n");
    second->write("MEAS:VOLT?\n");
    EXPECT_EQ(Ask(*second, ""), "12.00\n");
    EXPECT_EQ(Ask(*second, "SYST:ERR?\n"), "0,\"No error\"\n");
    EXPECT_EQ(Ask(*first, "SYST:ERR?\n"), "-113,\"Undefined header\"\n");
}

TEST_F(GatewayTest, RefusesANinthClient) {
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (std::size_t i = 0; i < Gateway::kMaxClients; ++i) clients.push_back(Connect());
    ASSERT_TRUE(WaitFor([&] { return gateway.ClientCount() == Gateway::kMaxClients; }));
    auto ninth = Connect();
    EXPECT_TRUE(WaitFor([&] { return ninth->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(Logged("refused"));
    EXPECT_EQ(gateway.ClientCount(), Gateway::kMaxClients);
    EXPECT_EQ(Ask(*clients.back(), "SYST:VERS?\n"), "1999.0\n");
}

TEST_F(GatewayTest, ANinthClientReadsOneErrorLineBeforeItsEnd) {
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (std::size_t i = 0; i < Gateway::kMaxClients; ++i) clients.push_back(Connect());
    ASSERT_TRUE(WaitFor([&] { return gateway.ClientCount() == Gateway::kMaxClients; }));
    auto ninth = Connect();
    QByteArray got;
    EXPECT_TRUE(WaitFor([&] {
        got += ninth->readAll();
        return ninth->state() == QAbstractSocket::UnconnectedState;
    }));
    got += ninth->readAll();
    EXPECT_EQ(got.toStdString(), "-310,\"System error; 8 clients are connected\"\n");
}

TEST_F(GatewayTest, DropsALineLongerThan1024BytesWithAnError) {
    auto client = Connect();
    const std::string longest = "*IDN?" + std::string(1024 - 5, ' ');
    EXPECT_EQ(Ask(*client, longest + "\r\n"), "TALVEN,Remote Control Tester,0,1.2.3\n");
    // Sent in pieces, and far longer than any buffer the gateway keeps.
    for (int i = 0; i < 8; ++i) client->write(QByteArray(1000, ';'));
    client->write("*IDN?\n");
    EXPECT_EQ(Ask(*client, longest + " \n*IDN?\n"), "TALVEN,Remote Control Tester,0,1.2.3\n");
    EXPECT_EQ(Ask(*client, "SYST:ERR?;ERR?;ERR?\n"),
              "-363,\"Input buffer overrun\";-363,\"Input buffer overrun\";0,\"No error\"\n");
}

TEST_F(GatewayTest, StopsReadingAClientWith64CommandsWaiting) {
    sendAtOnce = false;
    auto busy = Connect();
    for (int i = 0; i < 100; ++i) busy->write("VOLT 5\n");
    ASSERT_TRUE(WaitFor([&] { return sent.size() >= Session::kMaxWaiting; }));
    auto other = Connect();
    EXPECT_EQ(Ask(*other, "MEAS:VOLT?\n"), "12.00\n");
    Spin(100);
    EXPECT_EQ(sent.size(), Session::kMaxWaiting);
    for (auto& done : std::exchange(pending, {})) done();
    EXPECT_TRUE(WaitFor([&] {
        for (auto& done : std::exchange(pending, {})) done();
        return sent.size() == 100;
    }));
    EXPECT_EQ(Ask(*busy, "*OPC?\n"), "1\n");
}

TEST_F(GatewayTest, DropsAClientThatDoesNotReadItsReplies) {
    // A raw socket with a small receive window that never reads.
    const int raw = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(raw, 0);
    const int small = 4096;
    ::setsockopt(raw, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(gateway.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::fcntl(raw, F_SETFL, O_NONBLOCK);
    auto reader = Connect();

    std::string line;
    while (line.size() + 6 < 1024) line += "*IDN?;";
    line += '\n';
    EXPECT_TRUE(WaitFor(
        [&] {
            (void)::send(raw, line.data(), line.size(), MSG_NOSIGNAL);
            return Logged("does not read");
        },
        20000));
    EXPECT_EQ(Ask(*reader, "SYST:VERS?\n"), "1999.0\n");
    EXPECT_EQ(gateway.ClientCount(), 1u);
    ::close(raw);
}

TEST_F(GatewayTest, ToleratesSendsThatGoOutAfterTheClientHasGone) {
    sendAtOnce = false;
    {
        auto client = Connect();
        client->write("VOLT 5;*OPC?\n");
        ASSERT_TRUE(WaitFor([&] { return sent.size() == 1; }));
    }
    ASSERT_TRUE(WaitFor([&] { return gateway.ClientCount() == 0; }));
    for (auto& done : std::exchange(pending, {})) done();
}

TEST(GatewayListen, SaysWhyItCannotListen) {
    const auto ignore = [](std::string, std::function<void()>) {};
    Gateway first{ignore, "1", [](const std::string&) {}};
    ASSERT_EQ(first.Listen("127.0.0.1", 0), std::nullopt);
    Gateway second{ignore, "1", [](const std::string&) {}};
    const auto taken = second.Listen("127.0.0.1", first.Port());
    ASSERT_TRUE(taken);
    EXPECT_NE(taken->find("cannot listen on 127.0.0.1:" + std::to_string(first.Port())), std::string::npos) << *taken;
    const auto bad = second.Listen("300.1.2.3", 0);
    ASSERT_TRUE(bad);
    EXPECT_NE(bad->find("300.1.2.3"), std::string::npos);
}

}  // namespace
}  // namespace scpi

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

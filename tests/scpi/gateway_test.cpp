/*
 * Drives the gateway over real TCP connections on the loopback address, with a fake supply behind
 * it. Gateway and Qt clients share one thread, so things move only while a test runs the event
 * loop, which WaitFor does, serving the supply's cycles as it goes. A line passes from the socket
 * to the client's session, its settings wait in the supply until a cycle sends them, and replies
 * return on the same socket. Tests that need settings to stay waiting turn the serving off. The
 * listening tests at the end build their own gateways.
 */
#include "scpi/gateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scpi/session.h"
#include "scpi/supply_fixture.h"

namespace scpi {
namespace {

// The time after which a wait counts as failed. A condition that is met ends its wait at once, so
// only a failing test takes this long.
constexpr int kDeadlineMs = 5000;

class GatewayTest : public ::testing::Test, public scpi_test::SupplyFixture {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, so runs side by side don't collide; clients
        // ask gateway.Port() for it.
        ASSERT_EQ(gateway.Listen("127.0.0.1", 0), std::nullopt);
        // Gives the supply a first reading, in remote with its output on, before a client asks or
        // sets anything.
        EndCycle(scpi_test::kOnRemote);
    }

    // Runs the event loop until the condition holds or the deadline passes; the
    // supply is polled meanwhile, and answers, while it serves.
    bool WaitFor(const std::function<bool()>& condition, int deadlineMs = kDeadlineMs) {
        QElapsedTimer timer;
        timer.start();
        // The condition is tested before the deadline, so one that already holds returns without a
        // turn of the event loop.
        while (!condition()) {
            if (timer.elapsed() > deadlineMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // One cycle for each turn of the loop, so settings go out while a test waits for
            // something else.
            if (serving) Serve(scpi_test::kOnRemote);
        }
        return true;
    }
    // A condition that never holds keeps the loop running for the whole time; the false it ends
    // with is expected.
    void Spin(int ms) {
        WaitFor([] { return false; }, ms);
    }

    // The system completes the connection before the gateway has accepted it, so a connected
    // socket is not yet one of the gateway's clients. Tests that depend on that wait for the
    // client count as well.
    std::unique_ptr<QTcpSocket> Connect() {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, gateway.Port());
        EXPECT_TRUE(socket->waitForConnected(kDeadlineMs));
        return socket;
    }

    // Sends the line (if any) and waits for the next reply.
    std::string Ask(QTcpSocket& socket, const std::string& line) {
        socket.write(line.data(), static_cast<qint64>(line.size()));
        // Returns one line and leaves later ones in the socket. An empty line sends nothing and
        // just waits for the answer to something written earlier. On a timeout the text returned
        // shows up in the caller's comparison.
        if (!WaitFor([&] { return socket.canReadLine(); })) return "(no reply)";
        return socket.readLine().toStdString();
    }

    bool Logged(const std::string& part) const {
        for (const auto& line : log) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // Turned off, it keeps accepted settings waiting in the supply; turned on again, WaitFor sends
    // them.
    bool serving = true;
    std::vector<std::string> log;
    Instrument instrument{supply, "1.2.3"};
    // Declared last, so that the log and the instrument it uses outlive it.
    Gateway gateway{instrument, [this](const std::string& line) { log.push_back(line); }};
};

TEST_F(GatewayTest, AnswersQueriesAndSendsCommands) {
    auto client = Connect();
    EXPECT_EQ(Ask(*client, "*IDN?\n"), "TALVEN,Remote Control Tester,0,1.2.3\n");
    EXPECT_EQ(Ask(*client, "MEAS:VOLT?\r\n"), "12.00\n");
    // *OPC? answers once the setting before it has gone out, so the wire can be checked straight
    // after the reply.
    EXPECT_EQ(Ask(*client, "VOLT 5;*OPC?\n"), "1\n");
    EXPECT_EQ(Wire(), std::vector<std::string>{"SV 05.00"});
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
    for (std::size_t i = 0; i < ClientRegistry::kMaxClients; ++i) clients.push_back(Connect());
    ASSERT_TRUE(WaitFor([&] { return gateway.ClientCount() == ClientRegistry::kMaxClients; }));
    auto ninth = Connect();
    // The system accepts the ninth connection too, so Connect succeeds and the refusal shows only
    // as the gateway closing it.
    EXPECT_TRUE(WaitFor([&] { return ninth->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(Logged("refused"));
    EXPECT_EQ(gateway.ClientCount(), ClientRegistry::kMaxClients);
    // The last client admitted is still served after the refusal.
    EXPECT_EQ(Ask(*clients.back(), "SYST:VERS?\n"), "1999.0\n");
}

TEST_F(GatewayTest, ANinthClientReadsOneErrorLineBeforeItsEnd) {
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (std::size_t i = 0; i < ClientRegistry::kMaxClients; ++i) clients.push_back(Connect());
    ASSERT_TRUE(WaitFor([&] { return gateway.ClientCount() == ClientRegistry::kMaxClients; }));
    auto ninth = Connect();
    QByteArray got;
    EXPECT_TRUE(WaitFor([&] {
        // Takes what has come on each turn, so the line is collected whether it arrives before the
        // close or together with it.
        got += ninth->readAll();
        return ninth->state() == QAbstractSocket::UnconnectedState;
    }));
    got += ninth->readAll();
    EXPECT_EQ(got.toStdString(), "-310,\"System error; 8 clients are connected\"\n");
}

// Clients of the other protocol take their places among the eight.
TEST_F(GatewayTest, RefusesASocketClientWhenOtherProtocolsFillThePlaces) {
    // Starts at 1 and so fills seven of the eight places, leaving one for a socket client.
    for (std::size_t i = 1; i < ClientRegistry::kMaxClients; ++i) {
        ASSERT_TRUE(instrument.Clients().Join(Protocol::kVxi11, "127.0.0.1", {}));
    }
    auto last = Connect();
    // The gateway counts its own clients only: one here, although all eight places are now taken.
    ASSERT_TRUE(WaitFor([&] { return gateway.ClientCount() == 1; }));
    auto ninth = Connect();
    QByteArray got;
    EXPECT_TRUE(WaitFor([&] {
        got += ninth->readAll();
        return ninth->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(got.toStdString(), "-310,\"System error; 8 clients are connected\"\n");
    EXPECT_EQ(Ask(*last, "SYST:VERS?\n"), "1999.0\n");
}

TEST_F(GatewayTest, ListsItsClientsAndClosesTheOneDisconnected) {
    auto first = Connect();
    auto second = Connect();
    ASSERT_TRUE(WaitFor([&] { return instrument.Clients().Size() == 2; }));
    EXPECT_EQ(Ask(*first, "*IDN?;SYST:VERS?\n"), "TALVEN,Remote Control Tester,0,1.2.3;1999.0\n");
    const std::vector<ClientInfo> clients = instrument.Clients().List();
    ASSERT_EQ(clients.size(), 2u);
    // The gateway knows a client by its remote address, which is the local port seen from this
    // end.
    const std::string firstPort = std::to_string(first->localPort());
    EXPECT_EQ(clients[0].address, "127.0.0.1:" + firstPort);
    EXPECT_EQ(clients[0].protocol, Protocol::kSocket);
    // Commands are counted, not lines: the one line held two queries.
    EXPECT_EQ(clients[0].commands, 2u);
    EXPECT_EQ(clients[1].address, "127.0.0.1:" + std::to_string(second->localPort()));
    EXPECT_EQ(clients[1].commands, 0u);
    // The registry ends the client through the gateway, so the socket closes, the place comes free
    // and the other client stays.
    EXPECT_TRUE(instrument.Clients().Disconnect(clients[0].origin));
    EXPECT_TRUE(WaitFor([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(gateway.ClientCount(), 1u);
    EXPECT_EQ(instrument.Clients().Size(), 1u);
    EXPECT_TRUE(Logged("SCPI client 127.0.0.1:" + firstPort + " disconnected"));
    EXPECT_EQ(Ask(*second, "SYST:VERS?\n"), "1999.0\n");
}

// A client gone by its own end frees its place for the next.
TEST_F(GatewayTest, AClientThatEndsLeavesTheInstrumentsClients) {
    auto gone = Connect();
    ASSERT_TRUE(WaitFor([&] { return instrument.Clients().Size() == 1; }));
    gone->disconnectFromHost();
    EXPECT_TRUE(WaitFor([&] { return instrument.Clients().Size() == 0; }));
}

TEST_F(GatewayTest, OneClientHoldsTheLockUntilItDisconnects) {
    auto holder = Connect();
    auto other = Connect();
    const std::string owner = "SOCKET 127.0.0.1:" + std::to_string(holder->localPort());
    EXPECT_EQ(Ask(*other, "SYST:LOCK:OWN?\n"), "NONE\n");
    EXPECT_EQ(Ask(*holder, "SYST:LOCK:REQ?\n"), "1\n");
    // OWN? without a leading colon carries on from SYST:LOCK, where REQ? left off. The 0 is the
    // refused request.
    EXPECT_EQ(Ask(*other, "SYST:LOCK:REQ?;OWN?\n"), "0;" + owner + "\n");
    EXPECT_EQ(Ask(*holder, "VOLT 7;*OPC?\n"), "1\n");
    // The setting is refused, but *OPC? still answers 1; the refusal is found only in this
    // client's error queue.
    EXPECT_EQ(Ask(*other, "VOLT 5;*OPC?\n"), "1\n");
    EXPECT_EQ(Ask(*other, "SYST:ERR?\n"), "-221,\"Settings conflict; locked by " + owner + "\"\n");
    // The lock stops settings, not queries: the other client reads the 7.00 that the holder set.
    EXPECT_EQ(Ask(*other, "VOLT?;*IDN?\n"), "7.00;TALVEN,Remote Control Tester,0,1.2.3\n");
    EXPECT_EQ(Wire(), std::vector<std::string>{"SV 07.00"});
    holder->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return instrument.Clients().Size() == 1; }));
    // Leaving freed the lock, so the same setting now passes. The leading colons return to the
    // root after SYST:LOCK.
    EXPECT_EQ(Ask(*other, "SYST:LOCK:OWN?;:VOLT 5;VOLT?;:SYST:ERR?\n"), "NONE;5.00;0,\"No error\"\n");
    // Wire keeps what it gave before, so the holder's setting is listed again ahead of the new
    // one.
    EXPECT_EQ(Wire(), (std::vector<std::string>{"SV 07.00", "SV 05.00"}));
}

// The person at the panel always wins, and so do the sequences run from it.
TEST_F(GatewayTest, ThePanelAndTheSequencesSetTheSupplyWhileAClientHoldsTheLock) {
    auto holder = Connect();
    EXPECT_EQ(Ask(*holder, "SYST:LOCK:REQ?\n"), "1\n");
    // A key, a typed value and a sequence's voltage, each with an origin that is no client; all
    // three must go out, in the order they were asked for.
    supply.Press(supply::Key::Output, supply::kPanelKey);
    supply.SetTyped(setpoint::Kind::CurrentLimit, "2.5", supply::kTypedField);
    supply.SetOutputVoltage(6.0, supply::Origin{supply::OriginKind::Sequence});
    EXPECT_TRUE(WaitFor([&] { return supply.Waiting() == 0; }));
    EXPECT_EQ(Wire(), (std::vector<std::string>{"KO", "SI 2.50", "SV 06.00"}));
    EXPECT_EQ(Ask(*holder, "SYST:LOCK:OWN?\n"), "SOCKET 127.0.0.1:" + std::to_string(holder->localPort()) + "\n");
}

TEST_F(GatewayTest, DropsALineLongerThan1024BytesWithAnError) {
    auto client = Connect();
    // The five characters of *IDN? and 1019 spaces make exactly 1024, the longest line taken; the
    // line ending is not counted.
    const std::string longest = "*IDN?" + std::string(1024 - 5, ' ');
    EXPECT_EQ(Ask(*client, longest + "\r\n"), "TALVEN,Remote Control Tester,0,1.2.3\n");
    // Sent in pieces, and far longer than any buffer the gateway keeps.
    for (int i = 0; i < 8; ++i) client->write(QByteArray(1000, ';'));
    // Ends the same line of 8000 semicolons, so this *IDN? is dropped with them and gets no
    // answer.
    client->write("*IDN?\n");
    // One space more makes 1025 bytes, and that line is dropped too. The single reply belongs to
    // the short line after it.
    EXPECT_EQ(Ask(*client, longest + " \n*IDN?\n"), "TALVEN,Remote Control Tester,0,1.2.3\n");
    // One error for each dropped line, however many pieces it came in.
    EXPECT_EQ(Ask(*client, "SYST:ERR?;ERR?;ERR?\n"),
              "-363,\"Input buffer overrun\";-363,\"Input buffer overrun\";0,\"No error\"\n");
}

TEST_F(GatewayTest, StopsReadingAClientWith64CommandsWaiting) {
    serving = false;
    auto busy = Connect();
    for (int i = 0; i < 100; ++i) busy->write("VOLT 5\n");
    ASSERT_TRUE(WaitFor([&] { return supply.Waiting() >= Session::kMaxWaiting; }));
    auto other = Connect();
    // Answered from the reading already held, so it needs no cycle; the busy client holds up only
    // itself.
    EXPECT_EQ(Ask(*other, "MEAS:VOLT?\n"), "12.00\n");
    Spin(100);
    // After 100 ms more the number has not grown: the other settings are held back, not dropped,
    // since all 100 reach the wire once the supply serves again.
    EXPECT_EQ(supply.Waiting(), Session::kMaxWaiting);
    serving = true;
    EXPECT_TRUE(WaitFor([&] { return Wire().size() == 100; }));
    EXPECT_EQ(Ask(*busy, "*OPC?\n"), "1\n");
}

TEST_F(GatewayTest, DropsAClientThatDoesNotReadItsReplies) {
    // A raw socket with a small receive window that never reads.
    const int raw = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(raw, 0);
    // Set before connecting so that the window is small from the start. The replies then pile up
    // at the gateway instead of in this socket.
    const int small = 4096;
    ::setsockopt(raw, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(gateway.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::fcntl(raw, F_SETFL, O_NONBLOCK);
    auto reader = Connect();

    // The loop adds the six bytes of "*IDN?;" 170 times, 1020 bytes in all, which stays within the
    // line limit. Each line asks for 170 replies of 37 bytes, 6290 in all, so the unread replies
    // grow about six times as fast as what is sent.
    std::string line;
    while (line.size() + 6 < 1024) line += "*IDN?;";
    line += '\n';
    // The system's buffers have to fill before replies wait in the gateway, hence the longer
    // deadline. The socket doesn't block, so a send that finds no room is simply tried again on
    // the next turn.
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

TEST_F(GatewayTest, SendsNothingOfAClientThatHasGone) {
    serving = false;
    {
        // The socket is destroyed at the end of this block, which closes the connection while its
        // setting still waits.
        auto client = Connect();
        client->write("VOLT 5;*OPC?\n");
        ASSERT_TRUE(WaitFor([&] { return supply.Waiting() == 1; }));
    }
    ASSERT_TRUE(WaitFor([&] { return gateway.ClientCount() == 0; }));
    serving = true;
    // Gives the supply time to send the setting, had it been kept; an empty wire then shows that
    // it left with its client.
    Spin(100);
    EXPECT_EQ(supply.Waiting(), 0u);
    EXPECT_EQ(Wire(), std::vector<std::string>{});
}

TEST_F(GatewayTest, AFloodingClientHoldsAnotherBackForItsTurnOnly) {
    serving = false;
    auto flood = Connect();
    // Sixty stays below the 64 at which the gateway stops reading a client, so all of them are
    // waiting when the other client comes.
    for (int i = 0; i < 60; ++i) flood->write("VOLT 5\n");
    ASSERT_TRUE(WaitFor([&] { return supply.Waiting() == 60; }));
    auto other = Connect();
    other->write("VOLT 6;*OPC?\n");
    ASSERT_TRUE(WaitFor([&] { return supply.Waiting() == 61; }));
    serving = true;
    EXPECT_EQ(Ask(*other, ""), "1\n");
    const auto& wire = Wire();
    const auto mine = std::find(wire.begin(), wire.end(), "SV 06.00");
    ASSERT_NE(mine, wire.end());
    // Clients take turns: at most one of the flood's settings may go out before this one, though
    // sixty were asked for earlier.
    EXPECT_LE(mine - wire.begin(), 1);
    EXPECT_GT(supply.Waiting(), 20u) << "answered while the flood still waits";
}

// A client socket of the system's, for what Qt's cannot do: shut one side, or
// leave its replies unread in a small window.
class RawClient {
public:
    // A receiveBuffer of 0 keeps the system's size; another must be set before connecting to shape
    // the window from the start. The connect itself blocks and only then is the socket made
    // non-blocking, so that Read never holds up the event loop. Connected tells whether it worked.
    RawClient(quint16 port, int receiveBuffer = 0) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (receiveBuffer > 0) ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(socket_, F_SETFL, O_NONBLOCK);
    }
    ~RawClient() { ::close(socket_); }
    bool Connected() const { return connected_; }
    // MSG_NOSIGNAL makes a send to a closed connection fail instead of ending the process with
    // SIGPIPE. The result is dropped, so a send that finds no room loses its bytes.
    void Send(const std::string& text) { (void)::send(socket_, text.data(), text.size(), MSG_NOSIGNAL); }
    void ShutSending() { ::shutdown(socket_, SHUT_WR); }
    // Reads what has come; true once the gateway has closed its side.
    bool Read() {
        char buffer[4096];
        // A length of 0 means the other side has closed; -1 means, among other things, that
        // nothing has come yet. Both data and -1 give false, so a wait on Read goes on collecting
        // up to 4096 bytes a turn until the close.
        const ssize_t length = ::recv(socket_, buffer, sizeof buffer, 0);
        if (length > 0) received.append(buffer, static_cast<std::size_t>(length));
        return length == 0;
    }
    std::string received;

private:
    int socket_;
    bool connected_ = false;
};

TEST_F(GatewayTest, AnswersAClientThatShutsItsSideThenCloses) {
    RawClient client(gateway.Port());
    ASSERT_TRUE(client.Connected());
    // The last line ends with the connection.
    client.Send("*IDN?\nMEAS:VOLT?");
    // Ends only this side's sending; the replies can still come back.
    client.ShutSending();
    ASSERT_TRUE(WaitFor([&] { return client.Read(); }));
    // MEAS:VOLT? had no line ending, yet it is answered: the end of the stream closes the line.
    EXPECT_EQ(client.received, "TALVEN,Remote Control Tester,0,1.2.3\n12.00\n");
    EXPECT_TRUE(WaitFor([&] { return gateway.ClientCount() == 0; }));
}

class GatewayIdleTest : public GatewayTest {
protected:
    // The limit is set before a client connects, so it holds for each of them from its start.
    void SetUp() override {
        GatewayTest::SetUp();
        gateway.SetIdleLimit(kLimit);
    }
    static constexpr std::chrono::milliseconds kLimit{200};
    // Four times the limit, so a client wrongly taken for idle would be closed before the wait is
    // over.
    static constexpr int kWellPastMs = 800;
};

TEST_F(GatewayIdleTest, ClosesAClientThatSendsNothingWithALine) {
    auto idle = Connect();
    EXPECT_EQ(Ask(*idle, "*IDN?\n"), "TALVEN,Remote Control Tester,0,1.2.3\n");
    EXPECT_TRUE(WaitFor([&] { return idle->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(Logged(" closed: it sent nothing for 200 ms")) << (log.empty() ? "" : log.back());
    EXPECT_EQ(gateway.ClientCount(), 0u);
}

TEST_F(GatewayIdleTest, FreesASlotForANinthClient) {
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (std::size_t i = 0; i < ClientRegistry::kMaxClients; ++i) silent.push_back(Connect());
    ASSERT_TRUE(WaitFor([&] { return gateway.ClientCount() == ClientRegistry::kMaxClients; }));
    // All eight are silent, so all eight are closed and every place is free again.
    ASSERT_TRUE(WaitFor([&] { return gateway.ClientCount() == 0; }));
    auto ninth = Connect();
    EXPECT_EQ(Ask(*ninth, "SYST:VERS?\n"), "1999.0\n");
}

TEST_F(GatewayIdleTest, AClientWaitingForItsCommandsIsNotIdle) {
    serving = false;
    auto client = Connect();
    client->write("VOLT 5;*OPC?\n");
    ASSERT_TRUE(WaitFor([&] { return supply.Waiting() == 1; }));
    // The client sends nothing for 800 ms, but its setting is still waiting in the supply, and
    // that must keep it connected.
    Spin(kWellPastMs);
    EXPECT_EQ(gateway.ClientCount(), 1u);
    serving = true;
    EXPECT_EQ(Ask(*client, ""), "1\n");
}

TEST_F(GatewayIdleTest, AClientWithRepliesUnreadIsNotIdle) {
    RawClient client(gateway.Port(), 4096);
    ASSERT_TRUE(client.Connected());
    std::string line;
    while (line.size() + 6 < 1024) line += "*IDN?;";
    line += '\n';
    // Far more than the small window takes, far less than a client may leave unread.
    for (int i = 0; i < 4; ++i) client.Send(line);
    // The replies don't fit in the small window, so some still wait in the gateway for the whole
    // time.
    Spin(kWellPastMs);
    EXPECT_EQ(gateway.ClientCount(), 1u);
    EXPECT_FALSE(Logged("sent nothing"));
    // Reading takes the waiting replies; only then can the client become idle, and the close that
    // follows makes Read return true.
    EXPECT_TRUE(WaitFor([&] { return client.Read(); }));
    // Four lines of 170 queries, each answered with 37 bytes including its separator or line
    // ending: 25160 bytes, so nothing was lost before the close.
    EXPECT_EQ(client.received.size(), 4 * (line.size() / 6) * 37);
    EXPECT_TRUE(Logged("sent nothing"));
}

TEST(GatewayListen, SaysWhyItCannotListen) {
    scpi_test::SupplyFixture fixture;
    Instrument instrument{fixture.supply, "1"};
    Gateway first{instrument, [](const std::string&) {}};
    ASSERT_EQ(first.Listen("127.0.0.1", 0), std::nullopt);
    Gateway second{instrument, [](const std::string&) {}};
    // The first gateway still listens on this port, so the second must fail, and its message names
    // the address and the port.
    const auto taken = second.Listen("127.0.0.1", first.Port());
    ASSERT_TRUE(taken);
    EXPECT_NE(taken->find("cannot listen on 127.0.0.1:" + std::to_string(first.Port())), std::string::npos) << *taken;
    const auto bad = second.Listen("300.1.2.3", 0);
    ASSERT_TRUE(bad);
    EXPECT_NE(bad->find("300.1.2.3"), std::string::npos);
    const auto unknown = second.Listen("no-such-host.invalid", 0);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(*unknown, "\"no-such-host.invalid\" is no IP address");
}

// A name of this machine and the IPv4-mapped form are served on the address they
// stand for.
TEST(GatewayListen, TakesAHostNameAndTheMappedForm) {
    for (const char* address : {"localhost", "::ffff:127.0.0.1"}) {
        scpi_test::SupplyFixture fixture;
        Instrument instrument{fixture.supply, "1"};
        Gateway gateway{instrument, [](const std::string&) {}};
        ASSERT_EQ(gateway.Listen(address, 0), std::nullopt) << address;
        EXPECT_TRUE(gateway.Address().isLoopback()) << address << ": " << gateway.Address().toString().toStdString();
        QTcpSocket client;
        // Connects to the address the gateway reports, not to the name, which could stand for an
        // IPv4 or an IPv6 address.
        client.connectToHost(gateway.Address(), gateway.Port());
        EXPECT_TRUE(client.waitForConnected(kDeadlineMs)) << address;
    }
}

}  // namespace
}  // namespace scpi

int main(int argc, char** argv) {
    // Qt's event loop and sockets need an application object, so it is made before the tests run
    // and lasts until they end.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

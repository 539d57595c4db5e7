// The server's event streams as a reader meets them: the current event
// first, then each one published; a reader that falls behind let go, one
// that leaves forgotten, and no more readers than the bound.
#include <gtest/gtest.h>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "blocking_client.h"
#include "http/http_server.h"

namespace {

using namespace std::chrono_literals;
using http_test::Client;
using http_test::Off;
using http_test::StatusLine;

const std::string kAsk = "GET /events HTTP/1.1\r\nHost: a\r\n\r\n";

class Events : public ::testing::Test {
protected:
    // Builds a server and listens at once on a port the system picks, so Port() has to be asked
    // again after each call. A second call in a test drops the server SetUp made.
    void Start(http::ServerLimits limits = {}) {
        server_ = std::make_unique<http::Server>(
            http::Routes{
                .text = {{"/plain", "text/plain", [](const http::Request&) { return std::string("plain\n"); }}},
                .events = {{"/events", [this] { return current_; }}}},
            limits);
        ASSERT_TRUE(server_->Listen(0)) << server_->ErrorString().toStdString();
    }
    void SetUp() override { Start(); }
    quint16 Port() const { return server_->Port(); }
    // Serves the loop until a reader of the stream is there.
    void AwaitReaders(int count) {
        // The server works on this thread's event loop, so a plain sleep here would keep it from
        // accepting anyone; qWaitFor runs the loop while it polls.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server_->EventClients() == count; }, 5000)) << server_->EventClients();
    }

    std::string current_ = "{\"voltage\":12}";
    std::unique_ptr<http::Server> server_;
};

TEST_F(Events, TheCurrentEventComesFirstThenEachPublishedInTurn) {
    // The port is taken here and copied in, so the reader's thread never touches server_, which
    // belongs to the loop's thread.
    auto reader = std::async(std::launch::async, [port = Port()] {
        Client c(port);
        c.Send(kAsk);
        // The response's head ends in \r\n\r\n, which holds no \n\n, so this stops only once the
        // first event has ended.
        std::string first = c.ReadUntil("\n\n");
        std::string then = c.ReadUntil("data: b\n\n");
        return std::pair{first, then};
    });
    // An event published before the reader is counted could reach no one, and the thread would
    // then wait for something already gone.
    AwaitReaders(1);
    server_->Publish("/elsewhere", "not for it");
    server_->Publish("/events", "a\nb");
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.wait_for(0s) == std::future_status::ready; }, 5000));
    const auto [first, then] = reader.get();
    EXPECT_EQ(StatusLine(first), "HTTP/1.1 200 OK") << first;
    EXPECT_NE(first.find("\r\nContent-Type: text/event-stream\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("data: {\"voltage\":12}\n\n"), std::string::npos) << first;
    // The first read may hold the next event too.
    const std::string all = first + then;
    EXPECT_EQ(all.find("not for it"), std::string::npos) << all;
    const std::size_t published = all.find("data: a\ndata: b\n\n");
    ASSERT_NE(published, std::string::npos) << all;
    EXPECT_LT(all.find("data: {\"voltage\":12}\n\n"), published) << all;
}

// Published far past what the sockets hold: the reader that takes nothing is
// let go, the one that reads all stays.
TEST_F(Events, AReaderThatFallsBehindIsLetGoAndOneThatKeepsUpStays) {
    Client slow(Port());
    slow.Send(kAsk);
    std::atomic<bool> done{false};
    auto fast = std::async(std::launch::async, [&, port = Port()] {
        Client c(port);
        c.Send(kAsk);
        std::size_t read = 0;
        while (!done) {
            const std::string more = c.ReadSome();
            if (more.empty()) break;
            read += more.size();
        }
        return read;
    });
    AwaitReaders(2);
    const std::string event(16 * 1024, 'x');
    for (int i = 0; i < 2000 && server_->EventClients() == 2; ++i) {
        server_->Publish("/events", event);
        // Lets the loop write and the fast reader drain between events; without the pause the
        // backlog of both readers would grow.
        QTest::qWait(1);
    }
    EXPECT_EQ(server_->EventClients(), 1) << "the slow reader is still there after 32 MB";
    // The one let go is the slow one: its connection ends.
    EXPECT_TRUE(Off([&slow] {
        bool timedOut = false;
        // Reads what was already buffered, then tells a closed connection from a silent one:
        // timedOut stays false only when recv ended for another reason than the 3 s limit.
        slow.ReadToEnd(&timedOut);
        return !timedOut;
    }));
    // The one that reads is still served.
    const int before = server_->EventClients();
    server_->Publish("/events", "last");
    QTest::qWait(50);
    EXPECT_EQ(server_->EventClients(), before);
    // Set before the last event, since the reader may be blocked in recv: that event wakes it and
    // its loop then sees the flag. The other way round it could take the event, miss the flag and
    // block again.
    done = true;
    server_->Publish("/events", "wake");
    EXPECT_TRUE(QTest::qWaitFor([&] { return fast.wait_for(0s) == std::future_status::ready; }, 5000));
    EXPECT_GT(fast.get(), 16u * 1024 * 100);
}

TEST_F(Events, AReaderThatLeavesIsForgottenWithoutAnEventToSend) {
    Off([port = Port()] {
        Client c(port);
        c.Send(kAsk);
        return c.ReadUntil("\n\n");
    });
    // Nothing is published here, so the count can reach 0 only if the server notices the closed
    // socket by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_->Connections() == 0; }, 5000)) << server_->Connections();
}

TEST_F(Events, ReadersPastTheBoundAreTurnedAwayAndRequestsStillServed) {
    // Only the bound of 2 streams can be met: four clients at most stay below both 16 connections
    // and 8 for one address.
    Start({.maxConnections = 16, .maxConnectionsPerPeer = 8, .maxEventClients = 2});
    std::vector<std::unique_ptr<Client>> readers;
    for (const char* from : {"127.0.0.2", "127.0.0.3"}) {
        readers.push_back(std::make_unique<Client>(Port(), from));
        readers.back()->Send(kAsk);
    }
    AwaitReaders(2);
    const std::string third = Off([port = Port()] {
        Client c(port);
        c.Send("GET /events HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        return c.ReadToEnd();
    });
    EXPECT_EQ(StatusLine(third), "HTTP/1.1 503 Service Unavailable") << third;
    EXPECT_EQ(server_->EventClients(), 2);
    const std::string plain = Off([port = Port()] {
        Client c(port);
        c.Send("GET /plain HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        return c.ReadToEnd();
    });
    EXPECT_EQ(StatusLine(plain), "HTTP/1.1 200 OK") << plain;
}

}  // namespace

// The server as a client on the network meets it: real sockets on loopback,
// a port of the system's choosing, short limits injected; the metrics' route
// and the web's through the same table of conversations.
#include "http/http_server.h"

#include <gtest/gtest.h>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>
#include <tuple>
#include <vector>

#include "blocking_client.h"

namespace {

using namespace std::chrono_literals;
using http_test::Client;
using http_test::Off;
using http_test::StatusLine;

// A server of one text route, as the metrics and the web each have.
struct Served {
    const char* name;
    std::string path;
    std::string type;
};
const Served kMetrics{"metrics", "/metrics", "text/plain; version=0.0.4"};
const Served kWeb{"web", "/api/readings", "application/json"};
void PrintTo(const Served& s, std::ostream* os) { *os << s.name; }

// Adapts a callable that takes no request to the route's signature. It is moved into the route, so
// whatever it captured by reference must outlive the use of the server.
http::Routes RoutesOf(const Served& served, std::function<std::string()> body) {
    return {.text = {{served.path, served.type, [body = std::move(body)](const http::Request&) { return body(); }}}};
}

// Names no Connection, so under HTTP/1.1 the connection stays open after the answer; kLast asks
// for the close that lets ReadToEnd return.
const std::string kGood = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string kLast = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
const std::string kBody = "zeltrik_link_up 1\n";

// A fixture that owns one http::Server, run by the test thread's event loop. Clients that read do
// so on other threads, through Off, which keeps that loop turning; a blocking read on the test's
// thread would wait for a server that cannot run.
class Server : public ::testing::Test {
protected:
    // Replaces the server of SetUp when a test wants other limits. The port changes with it, so
    // Port() is read after this call. The body is always kBody; tests that need another one assign
    // server_ themselves.
    void Start(http::ServerLimits limits) {
        server_ = std::make_unique<http::Server>(RoutesOf(served_, [] { return kBody; }), limits);
        ASSERT_TRUE(server_->Listen(0)) << server_->ErrorString().toStdString();
    }
    // 300 ms is far below the 3 s a client waits in recv, so a connection the server gives up on
    // is seen as closed, not as timed out.
    void SetUp() override { Start({.maxRequestBytes = 8192, .timeout = 300ms, .maxConnections = 16}); }

    quint16 Port() const { return server_->Port(); }
    // The request as it asks for the served path.
    std::string On(std::string request) const {
        // The search goes on past the inserted path. Restarting at the same place would never end
        // when the path served is /metrics itself.
        for (std::size_t at = 0; (at = request.find("/metrics", at)) != std::string::npos; at += served_.path.size())
            request.replace(at, 8, served_.path);
        return request;
    }
    // Chunks as they ask for the served path, split where they were, a path
    // split across two at the same place in it.
    std::vector<std::string> On(const std::vector<std::string>& chunks) const {
        // The chunks are joined first, because a path cut in two would not be found in either;
        // ends keeps where each chunk stopped in the joined text.
        std::string all;
        std::vector<std::size_t> ends;
        for (const std::string& chunk : chunks) ends.push_back((all += chunk).size());
        const std::string asked = On(all);
        std::vector<std::string> moved;
        std::size_t from = 0;
        for (std::size_t end : ends) {
            // Moves the old end by what the paths before it grew. For the web's 13 characters,
            // "GET /met" ends at 8, inside the path that starts at 4: 8 - 4 + min(4, 13) = 8,
            // which gives "GET /api". The next chunk ended at 25, past the whole path, so it moves
            // by 13 - 8 to 30 and starts with "/readings".
            std::size_t to = end;
            for (std::size_t at = 0; (at = all.find("/metrics", at)) != std::string::npos && at < end; at += 8)
                to = end >= at + 8 ? to + served_.path.size() - 8
                                   : to - (end - at) + std::min(end - at, served_.path.size());
            moved.push_back(asked.substr(from, to - from));
            from = to;
        }
        return moved;
    }
    std::string Get() {
        // Sent with Connection: close, so that the read ends when the server closes and not at the
        // client's 3 s.
        return Off([port = Port(), last = On(kLast)] {
            Client c(port);
            c.Send(last);
            return c.ReadToEnd();
        });
    }
    // Every connection gone, and the next scrape served.
    void ExpectStillServing() {
        // Closed connections are only forgotten while the loop runs; one left behind shows up here
        // as a count above 0.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server_->Connections() == 0; }, 5000)) << server_->Connections();
        EXPECT_EQ(StatusLine(Get()), "HTTP/1.1 200 OK");
    }

    // Has to be set before Start, which builds the route from it.
    Served served_ = kMetrics;
    std::unique_ptr<http::Server> server_;
};

struct Conversation {
    const char* name;
    std::vector<std::string> chunks;  // sent with a pause between them
    bool halfClose;
    std::string statusLine;  // empty: closed without a response
    int responses;           // how many status lines come back
    bool keptOpen;           // after them, the connection serves another
};
void PrintTo(const Conversation& c, std::ostream* os) { *os << c.name; }

// Server is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class Requests : public Server, public ::testing::WithParamInterface<std::tuple<Conversation, Served>> {
protected:
    void SetUp() override {
        // Before Server::SetUp, which starts the server with the route of served_.
        served_ = std::get<Served>(GetParam());
        Server::SetUp();
    }
};

// Counts responses by their status lines; this holds as long as no body contains "HTTP/1.1 "
// itself.
int StatusLines(const std::string& responses) {
    int count = 0;
    for (std::size_t at = 0; (at = responses.find("HTTP/1.1 ", at)) != std::string::npos; ++at) ++count;
    return count;
}

// Plays one conversation against one server and checks its answers, their number, and what becomes
// of the connection. A connection that should close is read to its end; one that should stay is
// read by count and then given one more request, since reading to the end would only run into the
// client's 3 s.
TEST_P(Requests, AnsweredThenClosedOrKeptAndTheServerGoesOn) {
    const Conversation& talk = std::get<Conversation>(GetParam());
    bool timedOut = false;
    std::string afterwards;  // the answer to one more request on a kept connection
    const auto started = std::chrono::steady_clock::now();
    const std::string response = Off([&, port = Port()] {
        Client c(port);
        const std::vector<std::string> chunks = On(talk.chunks);
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            // The pause makes it likely that each chunk reaches the server as a read of its own;
            // three of them take about 90 ms, well within the 300 ms for a request.
            if (i > 0) std::this_thread::sleep_for(30ms);
            c.Send(chunks[i]);
        }
        if (talk.halfClose) c.HalfClose();
        if (!talk.keptOpen) return c.ReadToEnd(&timedOut);
        std::string responses = c.ReadResponses(talk.responses);
        // Asks for the close, so ReadToEnd returns as soon as this answer is done. Had the server
        // closed already, afterwards would be empty and the check of its status line would fail.
        c.Send(On(kLast));
        afterwards = c.ReadToEnd(&timedOut);
        return responses;
    });
    EXPECT_FALSE(timedOut) << "the server left the connection open";
    // Below the client's 3 s and well above the 300 ms limit, so a close that comes from the
    // server's limit passes and a hang does not.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(StatusLine(response), talk.statusLine) << response;
    EXPECT_EQ(StatusLines(response), talk.responses) << response;
    if (talk.keptOpen) {
        EXPECT_EQ(StatusLine(afterwards), "HTTP/1.1 200 OK") << afterwards;
        EXPECT_EQ(StatusLines(afterwards), 1) << afterwards;
    }
    ExpectStillServing();
}

// 8201 bytes with its name and line end, so one of these alone passes the limit of 8192.
const std::string kPad = "X-Pad: " + std::string(8192, 'a') + "\r\n";

// Every conversation runs against both servers: written for /metrics, it is moved to the other
// path by On. The fields after the chunks are the half-close, the first status line, the number of
// responses and whether the connection is kept. After a 400 or 431 the connection closes; after a
// 404 or 405 it stays, unless the request asks for a close or brings a body.
INSTANTIATE_TEST_SUITE_P(
    Table, Requests,
    ::testing::Combine(
        ::testing::Values(
            Conversation{"good", {kGood}, false, "HTTP/1.1 200 OK", 1, true},
            Conversation{"good_in_pieces",
                         {"GET /met", "rics HTTP/1.1\r\nHo", "st: a\r\n", "\r\n"},
                         false,
                         "HTTP/1.1 200 OK",
                         1,
                         true},
            Conversation{
                "wrong_path", {"GET /status HTTP/1.1\r\nHost: a\r\n\r\n"}, false, "HTTP/1.1 404 Not Found", 1, true},
            Conversation{"wrong_method",
                         {"DELETE /metrics HTTP/1.1\r\nHost: a\r\n\r\n"},
                         false,
                         "HTTP/1.1 405 Method Not Allowed",
                         1,
                         true},
            Conversation{"malformed",
                         {"GET /metrics HTTP/1.1\r\nno colon\r\n\r\n"},
                         false,
                         "HTTP/1.1 400 Bad Request",
                         1,
                         false},
            Conversation{"oversize",
                         {"GET /metrics HTTP/1.1\r\nHost: a\r\n" + kPad + "\r\n"},
                         false,
                         "HTTP/1.1 431 Request Header Fields Too Large",
                         1,
                         false},
            Conversation{"oversize_in_pieces",
                         {"GET /metrics HTTP/1.1\r\n", kPad, kPad},
                         false,
                         "HTTP/1.1 431 Request Header Fields Too Large",
                         1,
                         false},
            // Never completed: the injected timeout closes it.
            Conversation{"slow", {"GET /metrics HTTP/1.1\r\n"}, false, "", 0, false},
            Conversation{"silent", {}, false, "", 0, false},
            Conversation{"half_closed_after_request", {kGood}, true, "HTTP/1.1 200 OK", 1, false},
            Conversation{"half_closed_mid_request", {"GET /metrics HTTP/1.1\r\n"}, true, "", 0, false},
            Conversation{"keep_alive_reuse", {kGood, kGood, kGood}, false, "HTTP/1.1 200 OK", 3, true},
            Conversation{"connection_close", {kLast}, false, "HTTP/1.1 200 OK", 1, false},
            Conversation{"http10", {"GET /metrics HTTP/1.0\r\n\r\n"}, false, "HTTP/1.1 200 OK", 1, false},
            // What the Connection headers ask, among other options and over
            // two headers; a word that only begins with "close" asks nothing.
            Conversation{"close_among_options",
                         {"GET /metrics HTTP/1.1\r\nHost: a\r\nconnection: TE ,  Close\r\n\r\n"},
                         false,
                         "HTTP/1.1 200 OK",
                         1,
                         false},
            Conversation{"close_in_a_second_header",
                         {"GET / HTTP/1.1\r\nHost: a\r\nConnection: te\r\nConnection: close\r\n\r\n"},
                         false,
                         "HTTP/1.1 404 Not Found",
                         1,
                         false},
            Conversation{"closed_is_no_close",
                         {"GET /metrics HTTP/1.1\r\nHost: a\r\nConnection: closed\r\n\r\n"},
                         false,
                         "HTTP/1.1 200 OK",
                         1,
                         true},
            Conversation{"http10_keep_alive_and_close",
                         {"GET /metrics HTTP/1.0\r\nConnection: keep-alive, close\r\n\r\n"},
                         false,
                         "HTTP/1.1 200 OK",
                         1,
                         false},
            Conversation{"wrong_method_keeps",
                         {"PUT /metrics HTTP/1.1\r\nHost: a\r\n\r\n"},
                         false,
                         "HTTP/1.1 405 Method Not Allowed",
                         1,
                         true},
            Conversation{"empty_body_keeps",
                         {"GET /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n"},
                         false,
                         "HTTP/1.1 200 OK",
                         1,
                         true},

            Conversation{"http10_keep_alive",
                         {"GET /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"},
                         false,
                         "HTTP/1.1 200 OK",
                         1,
                         true},
            // Each answered in its turn.
            Conversation{"pipelined", {kGood + kGood}, false, "HTTP/1.1 200 OK", 2, true},
            Conversation{"pipelined_after_the_response", {kGood, kGood}, false, "HTTP/1.1 200 OK", 2, true},
            Conversation{"pipelined_wrong_path_first",
                         {"GET / HTTP/1.1\r\nHost: a\r\n\r\n" + kGood},
                         false,
                         "HTTP/1.1 404 Not Found",
                         2,
                         true},
            // Nothing past the close is answered.
            Conversation{"pipelined_past_a_close", {kGood + kLast + kGood}, false, "HTTP/1.1 200 OK", 2, false},
            // Taken for the blank lines a request may follow: none comes
            // within a request's limit, and the connection closes.
            Conversation{
                "pipelined_noise", {kGood + std::string("\0\xff\r\n\r\n", 6)}, false, "HTTP/1.1 200 OK", 1, false},
            // Each request of a kept connection has the same limits as the first.
            Conversation{
                "slow_second_request", {kGood, "GET /metrics HTTP/1.1\r\n"}, false, "HTTP/1.1 200 OK", 1, false},
            Conversation{"oversize_second_request",
                         {kGood, "GET /metrics HTTP/1.1\r\n" + kPad + kPad},
                         false,
                         "HTTP/1.1 200 OK",
                         2,
                         false},
            Conversation{"request_with_a_body",
                         {"POST /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 4\r\n\r\nGET "},
                         false,
                         "HTTP/1.1 405 Method Not Allowed",
                         1,
                         false},
            Conversation{"binary_noise",
                         {std::string("\x00\xff\x13\x37\r\n\r\n\x80", 9)},
                         false,
                         "HTTP/1.1 400 Bad Request",
                         1,
                         false},
            Conversation{"tls_client_hello",
                         {std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11)},
                         false,
                         "HTTP/1.1 400 Bad Request",
                         1,
                         false}),
        ::testing::Values(kMetrics, kWeb)),
    [](const auto& info) {
        return std::string(std::get<Conversation>(info.param).name) + "_" + std::get<Served>(info.param).name;
    });

struct Verdict {
    const char* name;
    std::string request;
    std::string statusLine;
};
void PrintTo(const Verdict& v, std::ostream* os) { *os << v.name; }

// Each form runs against the metrics' server only, since served_ keeps its first value and the
// request is sent as it stands.
class Verdicts : public Server, public ::testing::WithParamInterface<Verdict> {};

// What each form of request line and head is answered, the first status line.
TEST_P(Verdicts, AnswersEachFormOfRequest) {
    // The parameter is copied into the conversation on the test's thread. Only the first line is
    // read, then the client closes, so this says nothing about whether the server would have kept
    // the connection.
    const std::string response = Off([port = Port(), request = GetParam().request] {
        Client c(port);
        c.Send(request);
        return c.ReadUntil("\r\n");
    });
    EXPECT_EQ(StatusLine(response), GetParam().statusLine) << response;
    ExpectStillServing();
}

// Host is required of HTTP/1.1 exactly once, but not of HTTP/1.0: the query_ignored row has none
// and is served. Method names are told apart by case, and a path has to match whole once a query
// or a scheme and authority are taken off.
INSTANTIATE_TEST_SUITE_P(
    Table, Verdicts,
    ::testing::Values(
        Verdict{"bare_lf_lines", "GET /metrics HTTP/1.1\nHost: a\n\n", "HTTP/1.1 200 OK"},
        Verdict{"query_ignored", "GET /metrics?x=1 HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
        Verdict{"host_any_case", "GET /metrics HTTP/1.1\r\nhOsT: a\r\n\r\n", "HTTP/1.1 200 OK"},
        Verdict{"header_value_utf8", "GET /metrics HTTP/1.1\r\nHost: a\r\nX: \xC3\xA9\r\n\r\n", "HTTP/1.1 200 OK"},
        Verdict{"absolute_form", "GET http://a:9105/metrics HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 200 OK"},
        Verdict{"absolute_form_no_path", "GET HTTP://a HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 404 Not Found"},
        Verdict{"longer_path", "GET /metricsx HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 404 Not Found"},
        Verdict{"head", "HEAD /metrics HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        Verdict{"lower_case_get", "get /metrics HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        Verdict{"no_version", "GET /metrics\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        Verdict{"http2", "GET /metrics HTTP/2.0\r\nHost: a\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
        Verdict{"asterisk_form", "GET * HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        Verdict{"http11_without_host", "GET /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        Verdict{"two_hosts", "GET /metrics HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        Verdict{"no_colon", "GET /metrics HTTP/1.1\r\nHost a\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        // Read on word boundaries, as a recipient may.
        Verdict{"two_spaces", "GET  /metrics HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 200 OK"},
        Verdict{"space_before_colon", "GET /metrics HTTP/1.1\r\nHost : a\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        Verdict{"folded_header", "GET /metrics HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        Verdict{"empty_line_first", "\r\n\r\n", "HTTP/1.1 400 Bad Request"}),
    [](const auto& info) { return std::string(info.param.name); });

// A head of exactly size bytes: a request line, a Host and one padding header.
std::string HeadOf(std::size_t size) {
    // 39 characters, and 4 more close the head, so size has to be at least 43: anything less would
    // wrap around in the unsigned subtraction. For 8192 that leaves 8149 of padding.
    const std::string start = "GET /metrics HTTP/1.1\r\nHost: a\r\nX-Pad: ";
    return start + std::string(size - start.size() - 4, 'a') + "\r\n\r\n";
}

// Every head up to the limit is answered, every one past it refused with
// 431; none is met by a connection closed without a word.
TEST_F(Server, EachHeadSizeIsAnsweredOrRefusedNeverDroppedSilently) {
    // 8192 and 8193 mark the edge itself; the others go from below the limit to more than twice
    // it.
    for (const std::size_t size :
         {std::size_t(7000), std::size_t(7850), std::size_t(7900), std::size_t(7950), std::size_t(8000),
          std::size_t(8100), std::size_t(8192), std::size_t(8193), std::size_t(8400), std::size_t(9950),
          std::size_t(10000), std::size_t(12000), std::size_t(16000), std::size_t(16100), std::size_t(16150),
          std::size_t(16300), std::size_t(20000)}) {
        const std::string response = Off([port = Port(), head = HeadOf(size)] {
            Client c(port);
            c.Send(head);
            return c.ReadUntil("\r\n");
        });
        EXPECT_EQ(StatusLine(response),
                  size <= 8192 ? "HTTP/1.1 200 OK" : "HTTP/1.1 431 Request Header Fields Too Large")
            << size << " bytes";
    }
    ExpectStillServing();
}

// A method refused says which one the path takes.
TEST_F(Server, AWrongMethodIsToldTheOneAllowed) {
    const std::string response = Off([port = Port()] {
        Client c(port);
        c.Send("PUT /metrics HTTP/1.1\r\nHost: a\r\n\r\n");
        return c.ReadResponses(1);
    });
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 405 Method Not Allowed") << response;
    EXPECT_NE(response.find("\r\nAllow: GET\r\n"), std::string::npos) << response;
}

// With a request timeout far past the client's patience: only an answer at
// once, as the head passes its limit, reaches the client in time.
TEST_F(Server, AnOversizedHeadIsRefusedAtOnceNotAtTheRequestTimeout) {
    Start({.maxRequestBytes = 8192, .timeout = 20s, .maxConnections = 16});
    // Two ways past the limit: a complete head of 8235 bytes in one send, and one that passes it
    // at 8224 bytes with no blank line yet, so that the server has to refuse before the head ends.
    for (const std::vector<std::string>& chunks : std::vector<std::vector<std::string>>{
             {"GET /metrics HTTP/1.1\r\nHost: a\r\n" + kPad + "\r\n"}, {"GET /metrics HTTP/1.1\r\n", kPad, kPad}}) {
        bool timedOut = false;
        const std::string response = Off([&, port = Port()] {
            Client c(port);
            for (const std::string& chunk : chunks) c.Send(chunk);
            return c.ReadToEnd(&timedOut);
        });
        EXPECT_FALSE(timedOut) << "held open past the limit of " << chunks.size() << " chunk(s)";
        EXPECT_EQ(StatusLine(response), "HTTP/1.1 431 Request Header Fields Too Large") << response;
        ExpectStillServing();
    }
}

// A client that shuts its sending side before its request is whole has asked
// all it will: it is let go at once, not at the request timeout; a whole
// request before it is still answered.
TEST_F(Server, AClientThatEndsMidRequestIsLetGoAtOnce) {
    Start({.maxRequestBytes = 8192, .timeout = 20s, .maxConnections = 16});
    struct Ending {
        std::string sent;
        // Empty stands for a close without a response, as StatusLine of an empty string is empty.
        const char* status;
    };
    // Cut within the path, after the request line and after a header, then not cut at all.
    for (const Ending& ending : {Ending{"GET /met", ""}, Ending{"GET /metrics HTTP/1.1\r\n", ""},
                                 Ending{"GET /metrics HTTP/1.1\r\nHost: a\r\n", ""},
                                 Ending{"GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 200 OK"}}) {
        SCOPED_TRACE(ending.sent);
        bool timedOut = false;
        const std::string response = Off([&, port = Port()] {
            Client c(port);
            c.Send(ending.sent);
            // Ends only the sending side, so the answer to a whole request can still be read.
            c.HalfClose();
            return c.ReadToEnd(&timedOut);
        });
        EXPECT_FALSE(timedOut);
        EXPECT_EQ(StatusLine(response), ending.status) << response;
    }
    ExpectStillServing();
}

TEST_F(Server, AnIdleConnectionIsClosedAtTheIdleLimit) {
    // The two limits lie far apart, 200 ms idle and 20 s for a request, so the time to the close
    // tells which one ended the connection.
    Start({.maxRequestBytes = 8192, .timeout = 20s, .maxConnections = 16, .idleTimeout = 200ms});
    bool timedOut = false;
    const auto started = std::chrono::steady_clock::now();
    const std::string response = Off([&, port = Port()] {
        Client c(port);
        c.Send(kGood);
        return c.ReadToEnd(&timedOut);
    });
    EXPECT_FALSE(timedOut) << "the idle connection stayed";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "closed at the request's limit, not the idle one";
    EXPECT_EQ(StatusLines(response), 1) << response;
    ExpectStillServing();
}

TEST_F(Server, TheRequestLimitStartsAnewAfterEachResponse) {
    // Idle longer than a request may take, then asked again.
    Start({.maxRequestBytes = 8192, .timeout = 200ms, .maxConnections = 16, .idleTimeout = 20s});
    const std::string afterwards = Off([port = Port()] {
        Client c(port);
        c.Send(kGood);
        if (StatusLines(c.ReadResponses(1)) != 1) return std::string();
        // Three times the request limit of 200 ms, yet far below the 20 s allowed for idling: a
        // request timer still running since the first request would have closed the connection by
        // now.
        std::this_thread::sleep_for(600ms);
        c.Send(kLast);
        return c.ReadToEnd();
    });
    EXPECT_EQ(StatusLine(afterwards), "HTTP/1.1 200 OK") << afterwards;
    ExpectStillServing();
}

TEST_F(Server, AClientThatDoesNotReadIsClosedAtTheLimit) {
    // A body larger than the kernel's buffers on both sides, asked for again
    // and again: the server holds one response at a time, then gives up.
    const std::string big(32 << 20, 'x');
    // Set up by hand because Start serves only kBody. The limit of 300 ms is what has to end the
    // connection.
    server_ = std::make_unique<http::Server>(
        RoutesOf(kMetrics, [big] { return big; }),
        http::ServerLimits{.maxRequestBytes = 8192, .timeout = 300ms, .maxConnections = 16});
    ASSERT_TRUE(server_->Listen(0));
    std::string requests;
    for (int i = 0; i < 50; ++i) requests += kGood;
    // Used on the test's own thread, as it never reads: connect and this small send, 2100 bytes,
    // finish in the kernel without the server's loop.
    Client c(Port());
    c.Send(requests);
    // The connection has to be there first, or the wait for 0 below would be met before the server
    // has accepted it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_->Connections() == 1; }, 2000));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_->Connections() == 0; }, 5000)) << server_->Connections();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(Server, ServesTheBodyWithItsTypeAndLength) {
    const std::string response = Get();
    EXPECT_NE(response.find("\r\nContent-Type: text/plain; version=0.0.4\r\n"), std::string::npos) << response;
    EXPECT_NE(response.find("\r\nContent-Length: " + std::to_string(kBody.size()) + "\r\n"), std::string::npos);
    EXPECT_NE(response.find("\r\nConnection: close\r\n"), std::string::npos);
    EXPECT_TRUE(response.ends_with("\r\n\r\n" + kBody)) << response;
}

TEST_F(Server, AsksForTheBodyAnewForEachRequestOnAKeptConnection) {
    int scrapes = 0;
    server_ =
        std::make_unique<http::Server>(RoutesOf(kMetrics, [&] { return "n " + std::to_string(++scrapes) + "\n"; }));
    ASSERT_TRUE(server_->Listen(0));
    const std::string responses = Off([port = Port()] {
        Client c(port);
        // Both requests go out in one send, so the second may already wait while the first is
        // answered.
        c.Send(kGood + kLast);
        return c.ReadToEnd();
    });
    EXPECT_NE(responses.find("\r\n\r\nn 1\nHTTP/1.1 200 OK\r\n"), std::string::npos) << responses;
    EXPECT_TRUE(responses.ends_with("\r\n\r\nn 2\n")) << responses;
}

TEST_F(Server, AsksForTheBodyAnewForEachScrape) {
    int scrapes = 0;
    server_ =
        std::make_unique<http::Server>(RoutesOf(kMetrics, [&] { return "n " + std::to_string(++scrapes) + "\n"; }));
    ASSERT_TRUE(server_->Listen(0));
    // Each Get opens a connection of its own; a body kept from the first would give "n 1" twice.
    EXPECT_TRUE(Get().ends_with("\r\n\r\nn 1\n"));
    EXPECT_TRUE(Get().ends_with("\r\n\r\nn 2\n"));
}

// The page names the address the client used, which only its Host header tells.
TEST_F(Server, MakesTheBodyFromTheRequestsHostHeader) {
    server_ =
        std::make_unique<http::Server>(http::Routes{.text = {{"/", "text/plain", [](const http::Request& request) {
                                                                  // The brackets show exactly what host holds, down to
                                                                  // the empty text when the header is missing.
                                                                  return "[" + std::string(request.host) + "]";
                                                              }}}});
    ASSERT_TRUE(server_->Listen(0));
    for (const auto& [head, body] : {std::pair<std::string, std::string>{"Host: bench-3:8080\r\n", "[bench-3:8080]"},
                                     {"Host: [fd00::17]\r\n", "[[fd00::17]]"},
                                     {"", "[]"}}) {
        const std::string response = Off([port = Port(), head] {
            Client c(port);
            // HTTP/1.0 lets the Host be left out, where HTTP/1.1 would be answered 400, and closes
            // by default, which ends ReadToEnd.
            c.Send("GET / HTTP/1.0\r\n" + head + "\r\n");
            return c.ReadToEnd();
        });
        EXPECT_TRUE(response.ends_with("\r\n\r\n" + body)) << response;
    }
}

// No blank line ends this head, so its sender keeps a place until the request limit.
const std::string kUnfinished = "GET /metrics HTTP/1.1\r\n";

struct Crowd {
    const char* name;
    std::vector<const char*> silentFrom;  // one client each that says what, then nothing
    std::string says;
    // Less than the clients that came: 20 from one address leave 8, and 20 from four addresses, 5
    // each, leave 16.
    int held;  // of them, once all have come
    const char* scraperFrom;
};
void PrintTo(const Crowd& c, std::ostream* os) { *os << c.name; }

class Crowds : public Server, public ::testing::WithParamInterface<Crowd> {};

// Fills the server up to one of its bounds, then has a scraper ask. In the rows that hold 16, and
// in the one with the scraper's own address, every place it could take is held, so it is served
// only if the server makes room.
TEST_P(Crowds, NeverLockAScraperOut) {
    // With 20 s for a request, no unfinished one times out and frees a place in the short time the
    // test takes.
    Start({.maxRequestBytes = 8192, .timeout = 20s, .maxConnections = 16, .maxConnectionsPerPeer = 8});
    // Keeps each socket open to the end of the test; a destroyed Client would close it and give
    // its place back.
    std::vector<std::unique_ptr<Client>> silent;
    for (const char* from : GetParam().silentFrom) {
        silent.push_back(std::make_unique<Client>(Port(), from));
        silent.back()->Send(GetParam().says);
        // Its answer read, each is on its way out before the next comes.
        if (GetParam().says != kUnfinished) Off([&c = *silent.back()] { return c.ReadUntil("\r\n"); });
    }
    // The count has to settle first, as clients past a bound may still wait to be accepted or
    // turned away.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_->Connections() == GetParam().held; }, 5000))
        << server_->Connections();
    const std::string response = Off([port = Port(), from = GetParam().scraperFrom] {
        Client c(port, from);
        c.Send(kLast);
        return c.ReadToEnd();
    });
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK") << response;
    EXPECT_LE(server_->Connections(), 16);
}

// Repeats the whole list, so the addresses take turns: 5 times four addresses gives 20 clients, 5
// from each.
std::vector<const char*> Times(int count, std::vector<const char*> addresses) {
    std::vector<const char*> all;
    for (int i = 0; i < count; ++i) all.insert(all.end(), addresses.begin(), addresses.end());
    return all;
}

// Each address's share is 8 and the cap 16. The first three rows hold places with requests never
// finished, the last two with connections already answered whose clients do not close.
INSTANTIATE_TEST_SUITE_P(
    Table, Crowds,
    ::testing::Values(Crowd{"one_address_past_its_share", Times(20, {"127.0.0.2"}), kUnfinished, 8, "127.0.0.1"},
                      Crowd{"many_addresses_past_the_cap",
                            Times(5, {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}), kUnfinished, 16,
                            "127.0.0.1"},
                      Crowd{"the_scrapers_own_address", Times(20, {"127.0.0.1"}), kUnfinished, 8, "127.0.0.1"},
                      // Answered for the last time, their clients neither read
                      // nor close: each still holds a descriptor, and a place.
                      Crowd{"refused_and_held", Times(20, {"127.0.0.2"}), "\x16", 8, "127.0.0.1"},
                      Crowd{"closed_and_held", Times(5, {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}), kLast,
                            16, "127.0.0.1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Server, ListensOnLoopbackUnlessTold) { EXPECT_EQ(server_->Address(), QHostAddress(QHostAddress::LocalHost)); }

TEST_F(Server, SaysWhereAndWhyItCannotListen) {
    http::Server second(RoutesOf(kMetrics, [] { return std::string(); }));
    EXPECT_FALSE(second.Listen(Port()));
    const std::string taken = second.ErrorString().toStdString();
    // The address and port come before the colon; the system's reason after it is not compared.
    EXPECT_NE(taken.find("127.0.0.1:" + std::to_string(Port()) + ": "), std::string::npos) << taken;
    // An address of no interface here (a documentation address).
    EXPECT_FALSE(second.Listen(0, QHostAddress("192.0.2.1")));
    // The same object after a second failure: the text is that of the last attempt.
    EXPECT_NE(second.ErrorString().toStdString().find("192.0.2.1:0: "), std::string::npos)
        << second.ErrorString().toStdString();
}

}  // namespace

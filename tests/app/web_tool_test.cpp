// --web where it listens: its line, the warning beyond loopback, and one
// server with the metrics when both name one port.
#include <algorithm>
#include <sstream>
#include <string>
#include <utility>

#include <QTcpServer>

#include <gtest/gtest.h>

#include "app/metrics_tool.h"
#include "app/web_tool.h"
#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "http/blocking_client.h"
#include "network/qt_network_tools.h"

namespace {

// Counts line ends and not lines of text, so a message that lacks its final newline comes out one
// short and fails the comparison.
int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// Where it listens is all these tests are about.
WebTool At(scpi::ListenAddress where) {
    // The callback hands out empty facts, so a tool can be built here without a supply or a
    // session behind it.
    return WebTool(std::move(where), [] { return web::Facts{}; });
}

TEST(WebStart, SaysWhereItListensAndWarnsBeyondLoopback) {
    struct Case {
        scpi::ListenAddress where;
        std::string line;
        int lines;
    };
    // Port 0 leaves the choice of port to the system, so the expected text stops at the colon
    // before the number.
    for (const Case& c : {Case{{"127.0.0.1", 0, false}, "zeltrik: web on 127.0.0.1:", 1},
                          Case{{"0.0.0.0", 0, true}, "zeltrik: web on 0.0.0.0:", 2}}) {
        WebTool web = At(c.where);
        std::ostringstream err;
        ASSERT_TRUE(web.Start(network::QtNetworkTools(), err)) << err.str();
        const std::string said = err.str();
        // rfind with position 0 looks at the very start only: 0 means the text begins with the
        // line.
        EXPECT_EQ(said.rfind(c.line, 0), 0u) << said;
        EXPECT_EQ(Lines(said), c.lines) << said;
        if (c.lines == 2) {
            EXPECT_NE(said.find("is not loopback: anyone who can reach it can read the supply's readings"),
                      std::string::npos)
                << said;
        }
        ASSERT_TRUE(web.Port());
        EXPECT_NE(*web.Port(), 0);
    }
}

TEST(WebStart, TheMetricsPortIsSharedByOneServer) {
    quint16 free = 0;
    {
        // The probe learns a free port number, and the end of its block closes it. Still
        // listening, it would hold the port that web.Start needs below.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        free = probe.serverPort();
    }
    FakePort port;
    FakeToolkit tk;
    COMMIO channel(port, tk);
    const ConfigRecord config;
    MetricsTool metrics(scpi::ListenAddress{"127.0.0.1", free, true}, channel, config);
    WebTool web = At(scpi::ListenAddress{"127.0.0.1", free, true});
    ASSERT_TRUE(web.Shares(metrics));
    std::ostringstream err;
    // The metrics tool is not started by itself: it goes in with this call, which writes both
    // lines, the metrics' first.
    ASSERT_TRUE(web.Start(network::QtNetworkTools(), err, &metrics)) << err.str();
    const std::string at = "127.0.0.1:" + std::to_string(free) + "\n";
    EXPECT_EQ(err.str(), "zeltrik: metrics on " + at + "zeltrik: web on " + at);
    // Both tools' paths on the one port.
    for (const char* path : {"/metrics", "/api/readings"}) {
        // Connection: close has the server end the connection after its answer, which is what lets
        // ReadToEnd return.
        const std::string response = http_test::Off([path, free] {
            http_test::Client c(free);
            c.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
            return c.ReadToEnd();
        });
        EXPECT_EQ(http_test::StatusLine(response), "HTTP/1.1 200 OK") << path << "\n" << response;
    }
    // Port 0 takes two free ports: nothing to share.
    EXPECT_FALSE(At(scpi::ListenAddress{}).Shares(MetricsTool(scpi::ListenAddress{}, channel, config)));
    EXPECT_FALSE(At(scpi::ListenAddress{"0.0.0.0", free, true}).Shares(metrics));
}

}  // namespace

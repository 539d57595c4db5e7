// --metrics as the command line reads it, and where the tool listens or why not.
#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/metrics_tool.h"
#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "network/qt_network_tools.h"

namespace {

// One command line and its outcome. With runs true, where is compared and errStarts stays empty;
// with runs false, errStarts holds the expected complaint and where is not looked at.
struct MetricsCase {
    const char* name;
    std::vector<std::string> arguments;
    bool runs;
    // nullopt here means a run without metrics, which is what a command line without the option
    // has to give.
    std::optional<scpi::ListenAddress> where;  // for a run
    std::string errStarts;                     // for a run's end with status 2
};

class MetricsOption : public testing::TestWithParam<MetricsCase> {};

TEST_P(MetricsOption, GivesTheAddressOrEndsWithTheReason) {
    const MetricsCase& c = GetParam();
    // The program's name takes the first place, as in argv; the case's own arguments follow it.
    std::vector<std::string> arguments{"zeltrik"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::ostringstream out;
    std::ostringstream err;
    const ParsedCommandLine parsed = ParseCommandLine(arguments, out, err);
    // Only the beginning is compared, so a case can stop before wording it does not care about. An
    // empty errStarts matches any output here, which is why the next check is needed: it fails a
    // good command line that prints something and a bad one that prints nothing.
    EXPECT_EQ(err.str().substr(0, c.errStarts.size()), c.errStarts);
    EXPECT_EQ(err.str().empty(), c.errStarts.empty()) << err.str();
    if (!c.runs) {
        EXPECT_FALSE(parsed.run);
        EXPECT_EQ(parsed.exitStatus, kUsageError);
        // A refused command line has no run to look into, so the case ends here.
        return;
    }
    // Has to be an ASSERT: the next line reads through parsed.run.
    ASSERT_TRUE(parsed.run) << err.str();
    EXPECT_EQ(parsed.run->metrics, c.where);
}

scpi::ListenAddress At(std::string address, std::uint16_t port, bool named) { return {address, port, named}; }

// Port 65536 is one past the largest allowed. In ::1:9105 the colons of address and port cannot be
// told apart, hence the brackets asked for; in [::1]:9105 they are gone from the stored address.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, MetricsOption,
    testing::Values(
        MetricsCase{"NoneWithoutTheOption", {}, true, std::nullopt, ""},
        MetricsCase{"PortAloneIsLoopback", {"--metrics", "9105"}, true, At("127.0.0.1", 9105, false), ""},
        MetricsCase{"PortZeroTakesAFreeOne", {"--metrics=0"}, true, At("127.0.0.1", 0, false), ""},
        MetricsCase{"NamedAddress", {"--metrics", "0.0.0.0:9105"}, true, At("0.0.0.0", 9105, true), ""},
        MetricsCase{"BracketedIpv6", {"--metrics", "[::1]:9105"}, true, At("::1", 9105, true), ""},
        MetricsCase{"NoNumber",
                    {"--metrics", "web"},
                    false,
                    std::nullopt,
                    "zeltrik: --metrics \"web\": the port must be a number from 0 to 65535\n"},
        MetricsCase{"PortTooLarge",
                    {"--metrics", "127.0.0.1:65536"},
                    false,
                    std::nullopt,
                    "zeltrik: --metrics \"127.0.0.1:65536\": the port must be"},
        MetricsCase{"Ipv6WithoutBrackets",
                    {"--metrics", "::1:9105"},
                    false,
                    std::nullopt,
                    "zeltrik: --metrics \"::1:9105\": an IPv6 address goes in brackets"},
        MetricsCase{"MissingValue", {"--metrics"}, false, std::nullopt, "zeltrik: Missing value after '--metrics'."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MetricsReach, OnlyLoopbackIsKeptToThisMachine) {
    for (const char* address : {"127.0.0.1", "127.0.0.2", "::1"})
        EXPECT_FALSE(network::ReachableFromElsewhere(QHostAddress(QString(address)))) << address;
    for (const char* address : {"0.0.0.0", "::", "192.168.1.20", "10.0.0.1"})
        EXPECT_TRUE(network::ReachableFromElsewhere(QHostAddress(QString(address)))) << address;
}

TEST(MetricsStart, SaysWhereItListensWithThePortTaken) {
    // Port, toolkit, channel and configuration are declared before the tool, so they are destroyed
    // after it and outlast whatever it does with them.
    FakePort port;
    FakeToolkit tk;
    COMMIO channel(port, tk);
    const ConfigRecord config;
    MetricsTool tool(scpi::ListenAddress{}, channel, config);
    std::ostringstream err;
    ASSERT_TRUE(tool.Start(network::QtNetworkTools(), err)) << err.str();
    const std::string line = err.str();
    // rfind with position 0 can match only at the very start, which makes it a test for the
    // prefix.
    ASSERT_EQ(line.rfind("zeltrik: metrics on 127.0.0.1:", 0), 0u) << line;
    // The line has to give the port the system handed out, not the 0 that was asked for; otherwise
    // nobody could connect to it.
    EXPECT_NE(line, "zeltrik: metrics on 127.0.0.1:0\n");
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "no warning on loopback: " << line;
}

// Loopback by name or in the mapped form is loopback still: no warning.
TEST(MetricsStart, TakesALoopbackNameAndTheMappedForm) {
    FakePort port;
    FakeToolkit tk;
    COMMIO channel(port, tk);
    const ConfigRecord config;
    // Port 0 lets each round take a free port. The third field is true, as for an address the user
    // typed, so these go the way of a named address and still must bring no warning.
    for (const char* address : {"localhost", "::ffff:127.0.0.1"}) {
        MetricsTool tool(scpi::ListenAddress{address, 0, true}, channel, config);
        std::ostringstream err;
        ASSERT_TRUE(tool.Start(network::QtNetworkTools(), err)) << address << ": " << err.str();
        const std::string line = err.str();
        EXPECT_TRUE(line.starts_with("zeltrik: metrics on 127.0.0.1:") ||
                    line.starts_with("zeltrik: metrics on [::1]:"))
            << line;
        // A warning would be a second line, so counting line ends is enough to rule it out.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << address << ": " << line;
    }
}

TEST(MetricsStart, APortInUseOrNoAddressIsOneLineAndNoServer) {
    // Holds a port for the whole test, so that the first case finds it in use. The system picks
    // the number, and the expected line is built from it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const std::string port = std::to_string(taken.serverPort());
    struct Case {
        scpi::ListenAddress where;
        // The beginning of the expected line. For the port in use it stops at the last colon,
        // since the reason after it is the system's wording; for lab-pc it is the whole line.
        std::string line;
    };
    for (const Case& c :
         {Case{{"127.0.0.1", taken.serverPort(), true}, "zeltrik: cannot serve metrics on 127.0.0.1:" + port + ": "},
          Case{{"lab-pc", 9105, true},
               "zeltrik: cannot serve metrics on lab-pc:9105: \"lab-pc\" is no IP address\n"}}) {
        FakePort port;
        FakeToolkit tk;
        COMMIO channel(port, tk);
        const ConfigRecord config;
        MetricsTool tool(c.where, channel, config);
        std::ostringstream err;
        EXPECT_FALSE(tool.Start(network::QtNetworkTools(), err));
        const std::string said = err.str();
        EXPECT_EQ(said.substr(0, c.line.size()), c.line);
        // The prefix check alone would let further lines through; the failure has to be told in
        // exactly one.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

}  // namespace

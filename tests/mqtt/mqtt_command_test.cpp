// The broker's commands carried out through the session on the fake port:
// what goes on the line and what the result topic is told.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/mqtt_tool.h"
#include "supply/session_fixture.h"

namespace {

struct CarryCase {
    const char* name;
    const char* object;
    const char* payload;
    std::optional<std::string> lockHolder;
    bool statusFirst;  // the supply has reported, output on in remote operation
    bool portGone;     // the port closes before the line can go
    std::string outcome;
    std::vector<std::string> lines;
    safety::Maxima maxima = {};
};

class CarryMqttCommandTest : public SessionTest, public testing::WithParamInterface<CarryCase> {};

TEST_P(CarryMqttCommandTest, GoesOnTheLineOrIsRefusedWithWhy) {
    const CarryCase& c = GetParam();
    session.SetMaxima(c.maxima);
    if (c.statusFirst) Answer(StatusReply(true));
    Commands();
    CarryMqttCommand(session, c.object, c.payload, c.lockHolder, [this](mqtt::Outcome outcome, const std::string& why) {
        constexpr const char* kNames[] = {"accepted", "refused", "failed"};
        outcomes.push_back(kNames[static_cast<int>(outcome)] + (why.empty() ? "" : ": " + why));
    });
    if (c.portGone) ClosePort(Com2);
    Tick(kTicksPerCycle);
    EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome});
    EXPECT_EQ(Commands(), c.lines);
}

const std::optional<std::string> kFree;
const std::optional<std::string> kHeld = "SOCKET 127.0.0.1:40000";

INSTANTIATE_TEST_SUITE_P(
    Table, CarryMqttCommandTest,
    testing::Values(
        CarryCase{"OutputVoltage", "output_voltage", "7.5", kFree, true, false, "accepted", {"SV 07.50"}},
        CarryCase{"VoltageLimit", "voltage_limit", "30", kFree, true, false, "accepted", {"SU 30"}},
        CarryCase{"CurrentLimit", "current_limit", "1.5", kFree, true, false, "accepted", {"SI 1.50"}},
        CarryCase{"PowerLimit", "power_limit", "100", kFree, true, false, "accepted", {"SP 100"}},
        CarryCase{"OutputOff", "output", "OFF", kFree, true, false, "accepted", {"KO"}},
        CarryCase{"OutputOnWhileOn", "output", "ON", kFree, true, false, "accepted", {}},
        CarryCase{"RemoteOff", "remote", "OFF", kFree, true, false, "accepted", {"KRD"}},
        CarryCase{"Save", "save", "PRESS", kFree, true, false, "accepted", {"EEP"}},
        CarryCase{"LockedByANetworkClient",
                  "output_voltage",
                  "7.5",
                  kHeld,
                  true,
                  false,
                  "refused: the supply is locked by SOCKET 127.0.0.1:40000",
                  {}},
        CarryCase{"LockedOutputToo",
                  "output",
                  "OFF",
                  kHeld,
                  true,
                  false,
                  "refused: the supply is locked by SOCKET 127.0.0.1:40000",
                  {}},
        CarryCase{"AboveTheBound",
                  "output_voltage",
                  "120",
                  kFree,
                  true,
                  false,
                  "refused: 120 V is out of range: 0 to 99.00 V",
                  {}},
        CarryCase{"OutputBeforeAnyStatus",
                  "output",
                  "ON",
                  kFree,
                  false,
                  false,
                  "refused: the supply has not reported its output state",
                  {}},
        CarryCase{"PortGoneBeforeTheLine", "output_voltage", "7.5", kFree, true, true, "failed: no port is open", {}},
        CarryCase{"AboveTheBenchMaximum",
                  "current_limit",
                  "2.5",
                  kFree,
                  true,
                  false,
                  "refused: above the bench maximum of 2 A",
                  {},
                  {std::nullopt, 2.0, std::nullopt}},
        CarryCase{"AtTheBenchMaximum",
                  "current_limit",
                  "2",
                  kFree,
                  true,
                  false,
                  "accepted",
                  {"SI 2.00"},
                  {std::nullopt, 2.0, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

// The broker is one of the network clients the watchdog listens for, while
// no other holds the lock.
TEST_F(SessionTest, ABrokersCommandFeedsTheWatchdogWhileTheLockIsFree) {
    session.Watchdog().SetDelay(std::chrono::seconds(2));
    session.Watchdog().SetEnabled(true, session.Now());
    const auto ignore = [](mqtt::Outcome, const std::string&) {};
    port.now += 1500;
    CarryMqttCommand(session, "output", "ON", kFree, ignore);
    port.now += 1500;
    EXPECT_FALSE(session.Watchdog().Due(true, session.Now()));
    CarryMqttCommand(session, "output", "ON", kHeld, ignore);
    port.now += 1000;
    EXPECT_TRUE(session.Watchdog().Due(true, session.Now()));
}

}  // namespace

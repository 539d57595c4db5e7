// The watchdog: a whole delay with the output on and no line from a network
// client switches it off, once, through the session, with one line on
// standard error; lines keep it fed, and an output already off gives it
// nothing to do.
#include <iostream>
#include <sstream>

#include "session_fixture.h"

namespace {

struct WatchdogCase {
    const char* name;
    bool enabled;
    bool outputOn;
    std::uint32_t feedEveryMs;  // 0: never
    int ticks;                  // of 100 ms
    std::vector<std::string> sent;
};

class Watchdogs : public SessionTest, public testing::WithParamInterface<WatchdogCase> {};

TEST_P(Watchdogs, SwitchTheOutputOffAfterAWholeDelayOfSilence) {
    const WatchdogCase& c = GetParam();
    supplyOutput = c.outputOn;
    TickEvery(100, 10);
    session.Watchdog().SetDelay(std::chrono::seconds(2));
    session.Watchdog().SetEnabled(c.enabled, session.Now());
    Commands();
    for (int tick = 1; tick <= c.ticks; ++tick) {
        TickEvery(100, 1);
        if (c.feedEveryMs != 0 && tick * 100 % c.feedEveryMs == 0) session.NetworkClientHeard();
    }
    EXPECT_EQ(Commands(), c.sent);
    EXPECT_EQ(session.Watchdog().Fired(), !c.sent.empty());
}

INSTANTIATE_TEST_SUITE_P(Session, Watchdogs,
                         testing::Values(WatchdogCase{"SilenceWithTheOutputOn", true, true, 0, 20, {"KO"}},
                                         WatchdogCase{"NotAWholeDelayYet", true, true, 0, 19, {}},
                                         // After the key the output is off: nothing more to switch.
                                         WatchdogCase{"OnceForALongSilence", true, true, 0, 100, {"KO"}},
                                         WatchdogCase{"TheOutputAlreadyOff", true, false, 0, 100, {}},
                                         WatchdogCase{"Off", false, true, 0, 100, {}},
                                         WatchdogCase{"KeptFedByTheClients", true, true, 1900, 100, {}},
                                         WatchdogCase{"FedTooRarely", true, true, 2500, 24, {"KO"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, TheWatchdogSaysOnceWhyTheOutputWentOff) {
    std::ostringstream said;
    std::streambuf* const before = std::cerr.rdbuf(said.rdbuf());
    TickEvery(100, 10);
    session.Watchdog().SetDelay(std::chrono::seconds(2));
    session.Watchdog().SetEnabled(true, session.Now());
    TickEvery(100, 60);
    std::cerr.rdbuf(before);
    EXPECT_EQ(said.str(),
              "zeltrik: watchdog: no network client was heard for 2 s with the output on: switching it off\n");
    EXPECT_FALSE(supplyOutput);
    session.NetworkClientHeard();
    EXPECT_FALSE(session.Watchdog().Fired());
}

TEST_F(SessionTest, TheStretchBeginsWhenTheOutputGoesOn) {
    supplyOutput = false;
    TickEvery(100, 10);
    session.Watchdog().SetDelay(std::chrono::seconds(2));
    session.Watchdog().SetEnabled(true, session.Now());
    TickEvery(100, 50);
    session.SetOutput(true, supply::kPanelKey);
    TickEvery(100, 19);
    EXPECT_EQ(Commands(), std::vector<std::string>{"KO"});
    TickEvery(100, 12);
    EXPECT_EQ(Commands(), std::vector<std::string>{"KO"});
}

}  // namespace

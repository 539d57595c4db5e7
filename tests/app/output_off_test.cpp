// The output switched off at the ends of a run: once the supply first reports
// it on, and when the program ends after the panel's own ending.
#include "app/output_off.h"

#include "supply/session_fixture.h"

namespace {

struct EndsCase {
    const char* name;
    bool atStart;
    bool atExit;
    bool outputOn;  // as the supply reports it
    std::vector<std::string> atTheStart;
    std::vector<std::string> atTheEnd;
};

class OutputOffAtTheEnds : public SessionTest, public testing::WithParamInterface<EndsCase> {};

TEST_P(OutputOffAtTheEnds, SwitchItOffOnceWhereAsked) {
    const EndsCase& c = GetParam();
    OutputOff off(session, c.atStart, c.atExit);
    // The supply keeps reporting the same: a second key would show.
    for (int cycle = 0; cycle < 3; ++cycle) Answer(StatusReply(c.outputOn));
    EXPECT_EQ(Commands(), c.atTheStart);
    session.Ending();
    EXPECT_TRUE(off.ReadyToEnd());
    EXPECT_EQ(Commands(), c.atTheEnd);
}

INSTANTIATE_TEST_SUITE_P(Options, OutputOffAtTheEnds,
                         testing::Values(EndsCase{"Neither", false, false, true, {}, {}},
                                         EndsCase{"AtStart", true, false, true, {"KO"}, {}},
                                         EndsCase{"AtStartAlreadyOff", true, false, false, {}, {}},
                                         EndsCase{"AtExit", false, true, true, {}, {"KO"}},
                                         EndsCase{"AtExitAlreadyOff", false, true, false, {}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, TheStartWaitsForTheFirstReportedState) {
    OutputOff off(session, true, false);
    Silent();
    Answer("V12.00\r\n");
    EXPECT_EQ(Commands(), std::vector<std::string>{});
    Answer(StatusReply(true));
    Tick();
    EXPECT_EQ(Commands(), std::vector<std::string>{"KO"});
}

TEST_F(SessionTest, TheExitGoesOutEvenWithAClientsLinesStillWaiting) {
    OutputOff off(session, false, true);
    Answer(StatusReply(true));
    session.SetOutputVoltage(5, kClientA);
    session.Ending();
    EXPECT_TRUE(off.ReadyToEnd());
    EXPECT_EQ(Commands(), std::vector<std::string>{"KO"});
}

}  // namespace

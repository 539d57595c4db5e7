// Settled: every command asked for has gone out and a whole poll cycle that
// began after the last of them has been decoded, so what is read next is the
// supply's answer to them. Silence ends the wait too: nothing hangs.
#include "session_fixture.h"

namespace {

using Settled = SessionTest;

// The first Answer ends on a decode, so the three ticks after it fall inside a new cycle. The
// voltage reports ok when its line goes out, while settled waits for a decode.
TEST_F(Settled, OnlyOnceACycleBegunAfterTheSendIsDecoded) {
    Answer(StatusReply(false));
    Tick(3);  // into the next cycle: its first queries are out
    session.SetOutputVoltage(3, kClientA, Log("volt"));
    session.WhenSettled(kClientA, Log("settled"));
    Tick();  // the line goes out
    ASSERT_EQ(outcomes, std::vector<std::string>{"volt: ok"});
    Tick();
    EXPECT_EQ(port.TakeSent(), "V\r\nA\r\nW\r\nU\r\nSV 03.00\r\nV\r\n")
        << "what the cycle collected came before the line: a new one begins";
    // One reply is enough for the new cycle to count as answered rather than silent.
    port.Receive("V03.00\r\n");
    // The tick that sent the second V was the first of the new cycle. Eight more make nine, and
    // the tenth, below, decodes.
    Tick(kTicksPerCycle - 2);
    EXPECT_EQ(outcomes.size(), 1u) << "before the decode";
    Tick();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"volt: ok", "settled: ok"}));
}

TEST_F(Settled, NobodyWaitingTheCycleGoesOnAsEver) {
    Answer(StatusReply(false));
    Tick(3);
    session.SetOutputVoltage(3, kClientA);
    Tick(2);
    EXPECT_EQ(port.TakeSent(), "V\r\nA\r\nW\r\nU\r\nSV 03.00\r\nI\r\n");
}

TEST_F(Settled, WithNothingAskedTheNextCycleWillDo) {
    Answer(StatusReply(false));
    session.WhenSettled(kClientA, Log("settled"));
    EXPECT_TRUE(outcomes.empty()) << "only a decoded cycle settles";
    Answer(StatusReply(false));
    EXPECT_EQ(outcomes, std::vector<std::string>{"settled: ok"});
}

TEST_F(Settled, AnotherClientsCommandsDoNotHoldItBack) {
    Answer(StatusReply(false));
    // Twenty commands of client B are asked for ahead of A's single one, yet two decoded cycles
    // are enough for A's wait.
    for (int i = 0; i < 20; ++i) session.SetOutputVoltage(1, kClientB);
    session.SetOutputVoltage(6, kClientA);
    session.WhenSettled(kClientA, Log("settled"));
    Answer(StatusReply(false));
    Answer(StatusReply(false));
    EXPECT_EQ(outcomes, std::vector<std::string>{"settled: ok"});
}

struct SilenceCase {
    const char* name;
    int silentTicks;
};

class SettledInSilence : public SessionTest, public testing::WithParamInterface<SilenceCase> {};

TEST_P(SettledInSilence, EndsStaleInsteadOfHanging) {
    Answer(StatusReply(false));
    session.SetOutputVoltage(3, kClientA);
    session.WhenSettled(kClientA, Log("settled"));
    // 20 silent ticks already end the wait. 40 must give the same single outcome, so it is not
    // told a second time.
    Tick(GetParam().silentTicks);
    EXPECT_EQ(outcomes, std::vector<std::string>{"settled: failed: the supply did not answer"});
}

INSTANTIATE_TEST_SUITE_P(Supply, SettledInSilence,
                         testing::Values(SilenceCase{"SilentCycles", 2 * kTicksPerCycle},
                                         SilenceCase{"UpToTheOfflineDisplay", 4 * kTicksPerCycle}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settled, APortThatIsGoneEndsTheWaitStaleAndTheCommandFailed) {
    Answer(StatusReply(false));
    ClosePort(Com2);
    session.SetOutputVoltage(3, kClientA, Log("volt"));
    session.WhenSettled(kClientA, Log("settled"));
    // Both outcomes are failures, and the command's comes before that of the wait behind it.
    Tick(3 * kTicksPerCycle);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"volt: failed: no port is open",
                                                  "settled: failed: the supply did not answer"}));
}

TEST_F(Settled, AForgottenClientsWaitEndsUntold) {
    session.WhenSettled(kClientA, Log("settled"));
    session.Forget(kClientA);
    // Two decoded cycles would settle a wait that was still kept.
    Answer(StatusReply(false));
    Answer(StatusReply(false));
    EXPECT_TRUE(outcomes.empty());
}

}  // namespace

// Ramps: with a slew rate set, a new output voltage goes out as steps, one a
// tick at most, none longer than the rate allows for the time since the one
// before, the last one the target; a new setting replaces the ramp; settled
// comes after the last step.
#include "session_fixture.h"

namespace {

class RampTest : public SessionTest {
public:
    // The output voltage sent and read back as the supply's.
    void StartAt(double volts) {
        session.SetOutputVoltage(volts, kClientA);
        Tick();
        Commands();
    }
};

struct RampCase {
    const char* name;
    double from;
    double to;
    double voltsPerSecond;
    std::uint32_t tickMs;
    int ticks;
    std::vector<std::string> steps;
};

class Ramps : public RampTest, public testing::WithParamInterface<RampCase> {};

TEST_P(Ramps, StepAtTheRateAndEndExactlyOnTheTarget) {
    const RampCase& c = GetParam();
    StartAt(c.from);
    session.SetSlew(c.voltsPerSecond);
    session.SetOutputVoltage(c.to, kClientA, Log("set"));
    TickEvery(c.tickMs, c.ticks);
    EXPECT_EQ(Commands(), c.steps);
    EXPECT_EQ(outcomes, std::vector<std::string>{"set: ok"});
}

INSTANTIATE_TEST_SUITE_P(
    Session, Ramps,
    testing::Values(RampCase{"Up", 5, 6, 2, 100, 8, {"SV 05.20", "SV 05.40", "SV 05.60", "SV 05.80", "SV 06.00"}},
                    RampCase{"Down", 6, 5, 2.5, 100, 8, {"SV 05.75", "SV 05.50", "SV 05.25", "SV 05.00"}},
                    RampCase{"LastStepShort", 5, 5.5, 2, 100, 8, {"SV 05.20", "SV 05.40", "SV 05.50"}},
                    // Half a wire step a tick: a step every other tick.
                    RampCase{"SlowerThanAWireStepATick", 5, 5.02, 0.05, 100, 4, {"SV 05.01", "SV 05.02"}},
                    RampCase{"SlowerTicksTakeLongerSteps", 0, 3, 2, 500, 4, {"SV 01.00", "SV 02.00", "SV 03.00"}},
                    RampCase{"TheSameVoltageOnce", 5, 5, 1, 100, 3, {"SV 05.00"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RampTest, WithoutARateTheVoltageGoesAtOnce) {
    StartAt(5);
    session.SetOutputVoltage(12, kClientA, Log("set"));
    Tick();
    EXPECT_EQ(Commands(), std::vector<std::string>{"SV 12.00"});
}

TEST_F(RampTest, BeginsFromTheReadingWhenNothingWasSent) {
    Answer("V12.00\r\n");
    Commands();
    session.SetSlew(5);
    session.SetOutputVoltage(11, supply::kTypedField);
    TickEvery(100, 4);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"SV 11.50", "SV 11.00"}));
}

TEST_F(RampTest, WithNothingToBeginFromTheVoltageGoesAtOnce) {
    session.SetSlew(1);
    session.SetOutputVoltage(12, kClientA);
    Tick();
    EXPECT_EQ(Commands(), std::vector<std::string>{"SV 12.00"});
}

TEST_F(RampTest, ANewSettingReplacesTheRampFromWhereItGot) {
    StartAt(5);
    session.SetSlew(1);
    session.SetOutputVoltage(10, kClientA, Log("a"));
    TickEvery(100, 3);
    session.SetOutputVoltage(5, kClientB, Log("b"));
    EXPECT_EQ(outcomes, std::vector<std::string>{"a: ok"});
    TickEvery(100, 5);
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{"SV 05.10", "SV 05.20", "SV 05.30", "SV 05.20", "SV 05.10", "SV 05.00"}));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"a: ok", "b: ok"}));
}

TEST_F(RampTest, TheEncoderStopsTheRamp) {
    StartAt(5);
    session.SetSlew(1);
    session.SetOutputVoltage(10, kClientA, Log("set"));
    TickEvery(100, 2);
    session.Press(supply::Key::OutputVoltageUp, supply::kPanelKey);
    TickEvery(100, 3);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"SV 05.10", "SV 05.20", "SV+"}));
    EXPECT_EQ(outcomes, std::vector<std::string>{"set: ok"});
}

TEST_F(RampTest, SettledComesOnceTheLastStepIsAnswered) {
    StartAt(5);
    // A step every other second: whole cycles between them.
    session.SetSlew(0.005);
    session.SetOutputVoltage(5.03, kClientA, Log("set"));
    session.WhenSettled(kClientA, Log("settled"));
    // Whole cycles answered while the ramp goes: none of them answers it.
    TickEvery(100, 59);
    EXPECT_EQ(outcomes, std::vector<std::string>{});
    TickEvery(100, 1);
    EXPECT_EQ(outcomes, std::vector<std::string>{"set: ok"});
    Answer(StatusReply(true));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"set: ok", "settled: ok"}));
}

TEST_F(RampTest, AClientThatGoesTakesItsRampWithIt) {
    StartAt(5);
    session.SetSlew(1);
    session.SetOutputVoltage(10, kClientA, Log("a"));
    TickEvery(100, 2);
    session.Forget(kClientA);
    session.SetOutputVoltage(6, kClientB);
    TickEvery(100, 3);
    // The new ramp begins where the last step sent left the output.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"SV 05.10", "SV 05.20", "SV 05.30", "SV 05.40", "SV 05.50"}));
}

}  // namespace

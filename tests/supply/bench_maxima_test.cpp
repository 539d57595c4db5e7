// The bench's maxima hold for every origin: a setpoint above them is refused
// with the reason and nothing goes out; the encoder's steps are the supply's
// own and still go.
#include "session_fixture.h"

namespace {

using setpoint::Kind;

// One setpoint asked for against fixed maxima. An empty wire means that no command may go out, and
// outcome is the whole text the asker is told.
struct MaximumCase {
    const char* name;
    Kind kind;
    const char* typed;  // as the setpoint is asked for
    supply::Origin origin;
    std::vector<std::string> wire;
    std::string outcome;
};

class BenchMaxima : public SessionTest, public testing::WithParamInterface<MaximumCase> {};

// The maxima are 12 V, 2 A and 100 W, and must be in place before the setpoint is asked for. The
// tick lets a line waiting in a client's or sequence's queue go out. Comparing the whole list of
// outcomes also shows that the asker is told exactly once.
TEST_P(BenchMaxima, RefuseWhatIsAboveThemFromEveryOrigin) {
    const MaximumCase& c = GetParam();
    session.SetMaxima(safety::Maxima{12.0, 2.0, 100.0});
    session.SetTyped(c.kind, c.typed, c.origin, Log("set"));
    Tick();
    EXPECT_EQ(Commands(), c.wire);
    EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome});
}

const supply::Origin kSequence{supply::OriginKind::Sequence};

// The value is judged as it would be sent, in hundredths: 12.004 goes out as 12.00 and passes,
// while 12.01 is refused. The 12 V maximum covers both the output voltage and the voltage limit. A
// value equal to its maximum is allowed.
INSTANTIATE_TEST_SUITE_P(
    Setpoints, BenchMaxima,
    testing::Values(
        MaximumCase{
            "OutputVoltageAtTheMaximum", Kind::OutputVoltage, "12", supply::kTypedField, {"SV 12.00"}, "set: ok"},
        MaximumCase{"OutputVoltageThatRoundsToIt", Kind::OutputVoltage, "12.004", kClientA, {"SV 12.00"}, "set: ok"},
        MaximumCase{"OutputVoltageTypedAbove",
                    Kind::OutputVoltage,
                    "12.01",
                    supply::kTypedField,
                    {},
                    "set: refused: above the bench maximum of 12 V"},
        MaximumCase{"VoltageLimitFromASequence",
                    Kind::VoltageLimit,
                    "13",
                    kSequence,
                    {},
                    "set: refused: above the bench maximum of 12 V"},
        MaximumCase{"CurrentLimitFromAClient",
                    Kind::CurrentLimit,
                    "2.5",
                    kClientA,
                    {},
                    "set: refused: above the bench maximum of 2 A"},
        MaximumCase{"CurrentLimitWithin", Kind::CurrentLimit, "1.99", kClientB, {"SI 1.99"}, "set: ok"},
        MaximumCase{"PowerLimitFromAKey",
                    Kind::PowerLimit,
                    "101",
                    supply::kPanelKey,
                    {},
                    "set: refused: above the bench maximum of 100 W"},
        MaximumCase{"PowerLimitAtTheMaximum", Kind::PowerLimit, "100", kSequence, {"SP 100"}, "set: ok"}),
    [](const auto& info) { return std::string(info.param.name); });

// With maxima of zero a typed setpoint above zero would be refused, but a step carries no value to
// compare. The panel's key goes out at once, so no tick is needed before looking.
TEST_F(SessionTest, TheEncodersStepsPassTheBenchMaxima) {
    session.SetMaxima(safety::Maxima{0.0, 0.0, 0.0});
    session.Press(supply::Key::OutputVoltageUp, supply::kPanelKey, Log("step"));
    EXPECT_EQ(Commands(), std::vector<std::string>{protocol::kStepOutputVoltage.up});
    EXPECT_EQ(outcomes, std::vector<std::string>{"step: ok"});
}

// SetMaxima is not called here, so 99 V, far above the 12 V used in the cases before, goes out
// unchanged.
TEST_F(SessionTest, WithoutBenchMaximaTheSuppliesOwnRangeHolds) {
    session.SetTyped(Kind::OutputVoltage, "99", kClientA, Log("set"));
    Tick();
    EXPECT_EQ(Commands(), std::vector<std::string>{"SV 99.00"});
}

}  // namespace

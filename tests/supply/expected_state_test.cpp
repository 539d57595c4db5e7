// What the session expects of the output after the keys it sent: the key
// toggles, so a second "on" must send nothing and an "off" after an "on"
// must send it again, whatever the last reading said.
#include <functional>
#include <optional>

#include "session_fixture.h"

namespace {

struct ToggleCase {
    const char* name;
    void (*script)(SessionTest& t);
    int keys;                      // output keys on the wire
    std::optional<bool> expected;  // the output as expected at the end
};

void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class Toggles : public SessionTest, public testing::WithParamInterface<ToggleCase> {};

constexpr supply::Origin kA = kClientA;
constexpr supply::Origin kB = kClientB;

const ToggleCase kToggleCases[] = {
    {"OnTwiceByOneClient",
     [](SessionTest& t) {
         t.session.SetOutput(true, kA);
         t.session.SetOutput(true, kA);
     },
     1, true},
    {"OnOnceEachByTwoClients",
     [](SessionTest& t) {
         t.session.SetOutput(true, kA);
         t.session.SetOutput(true, kB);
     },
     1, true},
    {"OnTwiceWithTheFirstKeyAlreadyOut",
     [](SessionTest& t) {
         t.session.SetOutput(true, kA);
         t.Tick(2);
         t.session.SetOutput(true, kB);
     },
     1, true},
    {"OnThenOffBeforeAnyReply",
     [](SessionTest& t) {
         t.session.SetOutput(true, kA);
         t.session.SetOutput(false, kA);
     },
     2, false},
    {"OnConfirmedThenOff",
     [](SessionTest& t) {
         t.session.SetOutput(true, kA);
         t.Answer(StatusReply(false));  // the cycle the key went out in
         t.Answer(StatusReply(true));
         t.session.SetOutput(false, kA);
     },
     2, false},
    // The cycle the key went out in may show it or not: neither counts twice.
    {"AStatusFromTheCycleTheKeyWentOutInAlreadyShowingIt",
     [](SessionTest& t) {
         t.session.SetOutput(true, kA);
         t.Answer(StatusReply(true));
         t.session.SetOutput(true, kB);
     },
     1, true},
    // A key the supply ignored: the next whole cycle still says off, so "on" sends it again.
    {"AKeyTheSupplyNeverConfirms",
     [](SessionTest& t) {
         t.session.SetOutput(true, kA);
         t.Answer(StatusReply(false));
         t.Answer(StatusReply(false));
         t.session.SetOutput(true, kA);
     },
     2, true},
    {"AKeyThatFailedToGoOutChangesNothing",
     [](SessionTest& t) {
         ClosePort(t.Com2);
         t.session.SetOutput(true, kA);
         t.Tick(2);
         OpenPortByIndex(t.Com2, 1);
         t.session.SetOutput(true, kA);
     },
     1, true},
    {"AForgottenClientsKeyNeverCounts",
     [](SessionTest& t) {
         t.session.SetOutput(true, kA);
         t.session.Forget(kA);
         t.session.SetOutput(true, kB);
     },
     1, true},
};

TEST_P(Toggles, SendTheKeyOnlyWhenTheExpectedStateDiffers) {
    const ToggleCase& c = GetParam();
    Answer(StatusReply(false));
    Commands();
    c.script(*this);
    Tick(4);  // the lines still waiting go out
    int keys = 0;
    for (const std::string& line : Commands()) keys += line == "KO" ? 1 : 0;
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(session.Expected().output, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Output, Toggles, testing::ValuesIn(kToggleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, OnAndOffAreRefusedUntilTheSupplyHasReportedItsOutput) {
    session.SetOutput(true, kClientA, Log("on"));
    Answer("V12.00\r\n");
    session.SetOutput(false, kClientA, Log("off"));
    Tick(2);
    EXPECT_TRUE(Commands().empty());
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0], "on: refused: the supply has not reported its output state");
    EXPECT_EQ(outcomes[1], "off: refused: the supply has not reported its output state");
    Answer(StatusReply(true));
    session.SetOutput(false, kClientA, Log("off"));
    Tick(2);
    EXPECT_EQ(Commands(), std::vector<std::string>{"KO"});
}

TEST_F(SessionTest, TheOfflineDisplayForgetsTheOutputState) {
    Answer(StatusReply(true));
    ASSERT_EQ(session.Expected().output, true);
    Tick(4 * kTicksPerCycle);
    EXPECT_EQ(session.Expected().output, std::nullopt);
}

TEST_F(SessionTest, ASetpointIsExpectedFromWhoeverSentItAndConfirmedByTheLimitReported) {
    Answer(StatusReply(false));
    session.SetVoltageLimit(15, kClientA);
    session.SetTyped(setpoint::Kind::OutputVoltage, "5", supply::kTypedField);
    Tick(2);
    auto expected = session.Expected();
    ASSERT_TRUE(expected.outputVoltage && expected.voltageLimit);
    EXPECT_DOUBLE_EQ(expected.outputVoltage->value, 5.0);
    EXPECT_EQ(expected.outputVoltage->origin.kind, supply::OriginKind::TypedField);
    EXPECT_DOUBLE_EQ(expected.voltageLimit->value, 15.0);
    EXPECT_FALSE(expected.voltageLimit->confirmed);
    Answer("U15\r\n");
    Answer("U15\r\n");
    EXPECT_TRUE(session.Expected().voltageLimit->confirmed);
    // The encoder moves it by the supply's own step: what was sent no longer says.
    session.Press(supply::Key::OutputVoltageUp, supply::kPanelKey);
    EXPECT_FALSE(session.Expected().outputVoltage);
}

}  // namespace

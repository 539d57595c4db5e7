// Protection on the readings: a reading above an enabled level switches the
// output off once and trips; while tripped no origin switches it on; a clear
// lets it on again.
#include "session_fixture.h"

namespace {

// The two levels, each a value with its enabled flag, are set against fixed readings of 12.00 V
// and 0.480 A, so the levels and the reported output state decide the result.
struct TripCase {
    const char* name;
    safety::ProtectionLevel voltage;
    safety::ProtectionLevel current;
    const char* status;  // the status field the supply reports
    std::vector<std::string> sent;
    std::uint8_t trippedBy;
};

class Trips : public SessionTest, public testing::WithParamInterface<TripCase> {};

// Two cycles above the level: one key, as the output is expected off after it,
// told as the protection's.
TEST_P(Trips, OnAReadingAboveAnEnabledLevelOnce) {
    const TripCase& c = GetParam();
    std::vector<std::string> told;
    session.OnChange([&](const supply::Change& change) { told.push_back(change.asker + " " + change.line); });
    session.Protection().Voltage() = c.voltage;
    session.Protection().Current() = c.current;
    const std::string cycle = std::string("V12.00\r\nA0.480\r\n") + c.status + "\r\n";
    // The first answer trips the protection. The next two repeat the same readings with the same
    // status, and must not bring a second "KO": the key toggles, so it would switch the output on
    // again.
    Answer(cycle);
    Answer(cycle);
    Answer(cycle);
    EXPECT_EQ(Commands(), c.sent);
    EXPECT_EQ(session.Protection().TrippedBy(), c.trippedBy);
    std::vector<std::string> expected;
    // The changes told are derived from the keys expected, so a case that sends nothing also
    // requires that nothing is told.
    for (const std::string& line : c.sent) expected.push_back("protection " + line);
    EXPECT_EQ(told, expected);
}

// A reading has to be above its level: 0.480 A against 0.48 does not trip. With both levels passed
// there is still one key, and both bits are set. When the output is already off the trip is
// recorded without a key, as the toggle would turn it on.
INSTANTIATE_TEST_SUITE_P(
    Readings, Trips,
    testing::Values(
        TripCase{"CurrentAbove", {99, false}, {0.4, true}, "F100010", {"KO"}, safety::kTripCurrent},
        TripCase{"CurrentAtTheLevel", {99, false}, {0.48, true}, "F100010", {}, safety::kTripNone},
        TripCase{"CurrentLevelNotEnabled", {99, false}, {0.4, false}, "F100010", {}, safety::kTripNone},
        TripCase{"VoltageAbove", {11.5, true}, {10, false}, "F100010", {"KO"}, safety::kTripVoltage},
        TripCase{
            "BothAbove", {11.5, true}, {0.4, true}, "F100010", {"KO"}, safety::kTripVoltage | safety::kTripCurrent},
        TripCase{"OutputAlreadyOff", {99, false}, {0.4, true}, "F000010", {}, safety::kTripCurrent}),
    [](const auto& info) { return std::string(info.param.name); });

// The cycle brings a status that says on but no current. The enabled 0.1 A level has nothing to be
// compared with and must not trip on a missing value.
TEST_F(SessionTest, AReadingThatIsMissingTripsNothing) {
    session.Protection().Current() = {0.1, true};
    Answer("V12.00\r\nF100010\r\n");
    EXPECT_EQ(Commands(), std::vector<std::string>{});
    EXPECT_FALSE(session.Protection().Tripped());
}

// One way of asking for the output to come on. It takes the session and the callback for the
// outcome, so the same test can run a toggling key and an explicit "on".
struct OnCase {
    const char* name;
    std::function<void(supply::SupplySession&, supply::Done)> switchOn;
    const char* asker;  // as the changes name it
};

class WhileTripped : public SessionTest, public testing::WithParamInterface<OnCase> {
public:
    // Tripped on the current, the output off as the supply then reports.
    void Trip() {
        session.Protection().Current() = {0.4, true};
        // The first answer trips and sends the key. The status of the cycle the key went out in
        // may not show it yet, so off is reported twice to settle the expected state before the
        // test goes on.
        Answer("A0.480\r\nF100010\r\n");
        Answer(StatusReply(false));
        Answer(StatusReply(false));
        // Commands() also takes the lines it returns, so later checks see only what was sent after
        // the trip.
        ASSERT_EQ(Commands(), std::vector<std::string>{"KO"});
    }
};

TEST_P(WhileTripped, NoOriginSwitchesTheOutputOnUntilItIsCleared) {
    Trip();
    std::vector<std::string> told;
    session.OnChange([&](const supply::Change& change) {
        told.push_back(change.asker + " " + change.line +
                       (change.outcome.refused() ? ": " + change.outcome.reason() : ""));
    });
    // The output is off here, so even the toggling key would switch it on and has to be refused
    // like an explicit "on". The refusal is told to the asker and to the change listener.
    GetParam().switchOn(session, Log("on"));
    Tick(2);
    EXPECT_EQ(Commands(), std::vector<std::string>{});
    session.Protection().Clear();
    // Clearing only lifts the refusal; the output comes on because it is asked for again. The
    // single "KO" and the single "on: ok" belong to this second request.
    GetParam().switchOn(session, Log("on"));
    Tick(2);
    EXPECT_EQ(Commands(), std::vector<std::string>{"KO"});
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"on: refused: the output protection has tripped: clear it first", "on: ok"}));
    const std::string asker = GetParam().asker;
    EXPECT_EQ(told, (std::vector<std::string>{asker + " KO: the output protection has tripped: clear it first",
                                              asker + " KO"}));
}

const supply::Origin kSequence{supply::OriginKind::Sequence};

INSTANTIATE_TEST_SUITE_P(
    Origins, WhileTripped,
    testing::Values(OnCase{"PanelKey",
                           [](auto& s, auto done) { s.Press(supply::Key::Output, supply::kPanelKey, done); },
                           "key I/O"},
                    OnCase{"Client", [](auto& s, auto done) { s.SetOutput(true, kClientA, done); }, "network client 1"},
                    OnCase{"ClientsKey", [](auto& s, auto done) { s.Press(supply::Key::Output, kClientB, done); },
                           "network client 2"},
                    OnCase{"Sequence", [](auto& s, auto done) { s.SetOutput(true, kSequence, done); }, "sequence"}),
    [](const auto& info) { return std::string(info.param.name); });

// The output is off when the current trips the protection, so no key goes out then. Once the
// supply reports it on, an "off" must still pass while tripped, and the one "KO" expected is that
// request's own.
TEST_F(SessionTest, TrippedTheOutputStillGoesOff) {
    session.Protection().Current() = {0.4, true};
    Answer("A0.480\r\nF000010\r\n");
    ASSERT_TRUE(session.Protection().Tripped());
    // The supply's own output key switched it on again.
    Answer(StatusReply(true));
    session.SetOutput(false, kClientA, Log("off"));
    Tick();
    EXPECT_EQ(Commands(), std::vector<std::string>{"KO"});
    EXPECT_EQ(outcomes, std::vector<std::string>{"off: ok"});
}

}  // namespace

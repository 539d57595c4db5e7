// The metrics fed by the real session: a cycle with no reply counts nowhere,
// and what the supply has not said whole is left out.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/session_fixture.h"
#include "metrics/metrics_state.h"
#include "metrics/metrics_table.h"

namespace {

// 5.8 W, a current limit of 1.00 A, output on.
const char* const kFull = "V12.00\r\nA0.480\r\nW005.8\r\nU15\r\nI1.00\r\nP060\r\nF100010\r\nB 05\r\nD 10\r\n";

// One script for the session and what the metrics must say once it has been played.
struct MetricsSessionCase {
    const char* name;
    std::vector<SessionStep> steps;
    std::uint64_t pollCycles;
    // Power times the time between two answered cycles in a row: two full ones at 5.8 W, 1 s
    // apart, give 5.8 J. A lone cycle gives 0, and so does a pair with a silent cycle in between.
    // A cycle that brings only a cut current limit still adds its 5.8 J, as the last power stays
    // valid; a power that is itself cut short does not.
    double joules;
    // From the last answered cycle to the end of the script: 0.0 when the last step was answered,
    // 1.0 after one silent cycle.
    std::optional<double> ageSeconds;
    const char* metric;           // one metric's value at the end
    std::optional<double> value;  // none: left out
};
void PrintTo(const MetricsSessionCase& c, std::ostream* os) { *os << c.name; }

// The fixture supplies the session, Play and the elapsed time; the base from GoogleTest supplies
// the row.
class MetricsSession : public testing::TestWithParam<MetricsSessionCase>, public SessionFixture {
protected:
    // Time comes from the fixture and not from a real clock, so ages and energies are the same on
    // every run and can be compared exactly.
    MetricsState::Clock::time_point Now() const { return MetricsState::Clock::time_point{} + elapsed; }
};

std::optional<double> ValueOf(const char* name, const MetricsSnapshot& snapshot) {
    for (const MetricSpec& metric : Metrics())
        if (std::string(metric.name) == name) return metric.value(snapshot);
    // An unknown name must fail by itself. The nullopt returned below also stands for a metric
    // left out, so a misspelt name would otherwise pass in the rows that expect none.
    ADD_FAILURE() << "no metric " << name;
    return std::nullopt;
}

TEST_P(MetricsSession, CountOnlyWhatTheSupplySaidWhole) {
    const MetricsSessionCase& c = GetParam();
    MetricsState state;
    // Added before Play, since readings are fed as the session publishes them, each stamped with
    // the time reached by then.
    session.AddReadingsObserver([&](const Readings& r) { state.Feed(r, Now()); });
    Play(c.steps);
    // Taken at the time the script ended, so silent steps at the end show up in the age.
    const MetricsSnapshot s = state.Snapshot(Now());
    EXPECT_EQ(s.pollCycles, c.pollCycles);
    EXPECT_DOUBLE_EQ(s.energyJoules, c.joules);
    EXPECT_EQ(s.ageSeconds, c.ageSeconds);
    // Compares optionals: a metric left out equals only nullopt, never a value of 0.
    EXPECT_EQ(ValueOf(c.metric, s), c.value) << c.metric;
}

// A cycle is ten ticks of 100 ms: one second.
INSTANTIATE_TEST_SUITE_P(
    Session, MetricsSession,
    testing::Values(
        MetricsSessionCase{
            "TwoAnswers", {Answering(kFull), Answering(kFull)}, 2, 5.8, 0.0, "zeltrik_output_enabled", 1.0},
        MetricsSessionCase{"ASilentCycleIsNoPollCycleNoNewAgeAndNoEnergy",
                           {Answering(kFull), kSilentCycle},
                           1,
                           0,
                           1.0,
                           "zeltrik_output_power_watts",
                           5.8},
        MetricsSessionCase{"NoEnergyAcrossASilentCycle",
                           {Answering(kFull), kSilentCycle, Answering(kFull), Answering(kFull)},
                           3,
                           5.8,
                           0.0,
                           "zeltrik_output_power_watts",
                           5.8},
        MetricsSessionCase{
            "SilentUntilOffline", {Answering(kFull), kGoneOffline}, 1, 0, 2.0, "zeltrik_output_enabled", std::nullopt},
        MetricsSessionCase{"APowerCutShortAddsNoEnergy",
                           {Answering(kFull), Answering("W005")},
                           2,
                           0,
                           0.0,
                           "zeltrik_output_power_watts",
                           std::nullopt},
        MetricsSessionCase{"ACurrentLimitCutShortIsLeftOut",
                           {Answering(kFull), Answering("I1.")},
                           2,
                           5.8,
                           0.0,
                           "zeltrik_current_limit_amperes",
                           std::nullopt},
        MetricsSessionCase{"NoStatusYetLeavesTheLampsOut",
                           {Answering("V12.00\r\n")},
                           1,
                           0,
                           0.0,
                           "zeltrik_output_enabled",
                           std::nullopt},
        MetricsSessionCase{"AfterAReopenTheOldStatusIsGone",
                           {Answering(kFull), kPortReopened, Answering("V12.10\r\n")},
                           2,
                           0,
                           0.0,
                           "zeltrik_remote",
                           std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

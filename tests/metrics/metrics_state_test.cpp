/*
 * Feeds MetricsState made-up readings at chosen times and checks the snapshot it gives back. Feed
 * adds to the energy and the count of poll cycles, while Snapshot works out the age for the moment
 * it is asked about. No real clock is read: times are plain seconds turned into time points, so
 * the expected numbers can be worked out by hand. A table covers the energy, and the tests after
 * it cover the offline display, the age and the counters.
 */
#include "metrics/metrics_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/sample_readings.h"

namespace {

using namespace std::chrono_literals;

// The cast is needed because fractional seconds do not convert to the clock's own ticks
// implicitly.
MetricsState::Clock::time_point At(double seconds) {
    return MetricsState::Clock::time_point{} +
           std::chrono::duration_cast<MetricsState::Clock::duration>(std::chrono::duration<double>(seconds));
}

// One published cycle: when, and either the offline display or an online
// cycle with this power (none: a field the supply has not sent).
struct Cycle {
    double seconds;
    bool online;
    std::optional<double> watts;
};
constexpr Cycle On(double s, std::optional<double> w) { return {s, true, w}; }
constexpr Cycle Off(double s) { return {s, false, std::nullopt}; }

struct EnergyCase {
    const char* name;
    std::vector<Cycle> cycles;
    double joules;
    std::uint64_t pollCycles;
};
void PrintTo(const EnergyCase& c, std::ostream* os) { *os << c.name; }

class Energy : public ::testing::TestWithParam<EnergyCase> {};

TEST_P(Energy, IntegratesReportedPowerOnlyWhileOnline) {
    MetricsState state;
    std::uint64_t cycle = 0;
    for (const Cycle& c : GetParam().cycles) {
        // The cycles follow each other, as the session numbers them.
        Readings readings = c.online ? OnlineWithPower(c.watts) : OfflineReadings();
        // Offline cycles take a number as well, yet only online ones are expected in pollCycles:
        // offline_stretch_skipped feeds six and expects 4.
        readings.cycle = ++cycle;
        state.Feed(readings, At(c.seconds));
    }
    // Long after the last cycle on purpose: energy ends with the last reading and is not carried
    // on to the time of the snapshot.
    const MetricsSnapshot s = state.Snapshot(At(1000));
    EXPECT_DOUBLE_EQ(s.energyJoules, GetParam().joules);
    EXPECT_EQ(s.pollCycles, GetParam().pollCycles);
}

// Each interval adds the mean of its two powers times its length. The uneven row is 4 W * 0.5 s =
// 2 plus (4 + 8) / 2 * 2.5 s = 15. Bridging the offline stretch would add 10 W * 30 s = 300 J to
// the 20 expected. A cycle without power still counts as a poll but spoils the interval on either
// side, leaving only the last 10 J. The negative power is raised to 0 before the mean is taken: (0
// + 10) / 2 = 5, not 2.5.
INSTANTIATE_TEST_SUITE_P(
    Cycles, Energy,
    ::testing::Values(
        EnergyCase{"nothing", {}, 0, 0}, EnergyCase{"one_cycle_has_no_interval", {On(0, 10)}, 0, 1},
        EnergyCase{"steady", {On(0, 10), On(1, 10), On(2, 10)}, 20, 3},
        EnergyCase{"ramp_as_trapezoid", {On(0, 0), On(2, 10)}, 10, 2},
        EnergyCase{"uneven_intervals", {On(0, 4), On(0.5, 4), On(3, 8)}, 2 + 15, 3},
        EnergyCase{"offline_stretch_skipped", {On(0, 10), On(1, 10), Off(2), Off(30), On(31, 10), On(32, 10)}, 20, 4},
        EnergyCase{"offline_display_first", {Off(0), On(5, 10), On(6, 10)}, 10, 2},
        EnergyCase{"cycle_without_power_breaks_the_run", {On(0, 10), On(1, std::nullopt), On(2, 10), On(3, 10)}, 10, 4},
        EnergyCase{"negative_power_counts_as_zero", {On(0, -5), On(1, 10)}, 5, 2},
        EnergyCase{"no_time_passed", {On(1, 10), On(1, 10)}, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MetricsState, OfflineDisplayZerosAreNoPower) {
    // The offline display's "000.0" is drawn, not sent: it must not end an
    // interval that then gets integrated.
    MetricsState state;
    state.Feed(OnlineWithPower(100), At(0));
    state.Feed(OfflineReadings(), At(1));
    state.Feed(OnlineWithPower(100), At(2));
    // Zeros taken as readings would give two ramps of 50 J each, and skipping the offline cycle
    // altogether would give 200 J.
    EXPECT_DOUBLE_EQ(state.Snapshot(At(3)).energyJoules, 0);
}

TEST(MetricsState, AgeCountsFromTheLastDecodedCycleThroughOfflineStretches) {
    MetricsState state;
    EXPECT_FALSE(state.Snapshot(At(5)).ageSeconds) << "no cycle yet: no age";
    state.Feed(OfflineReadings(), At(6));
    EXPECT_FALSE(state.Snapshot(At(7)).ageSeconds) << "the offline display is no decoded cycle";
    state.Feed(OnlineReadings(), At(10));
    EXPECT_DOUBLE_EQ(*state.Snapshot(At(12.5)).ageSeconds, 2.5);
    state.Feed(OfflineReadings(), At(20));
    // Counted from the online cycle at 10 s, not from the offline one at 20 s.
    EXPECT_DOUBLE_EQ(*state.Snapshot(At(40)).ageSeconds, 30);
    // One second before the last decoded cycle, so the plain difference would be -1.
    EXPECT_DOUBLE_EQ(*state.Snapshot(At(9)).ageSeconds, 0) << "never negative";
}

TEST(MetricsState, KeepsTheLastReadingsAndTheCountersItIsTold) {
    MetricsState state;
    state.Feed(OnlineReadings(), At(0));
    state.Feed(OfflineReadings(), At(1));
    state.CountReconnect();
    state.CountReconnect();
    state.CountTxError();
    const MetricsSnapshot s = state.Snapshot(At(2));
    // The readings are the last ones fed, online or not; only the age holds on to the last online
    // cycle.
    EXPECT_FALSE(s.readings.online);
    EXPECT_EQ(s.readings[kVoltage].text, "00.00");
    EXPECT_EQ(s.reconnects, 2u);
    EXPECT_EQ(s.txErrors, 1u);
}

}  // namespace

// The trend's model: the ring and its bounds, the gaps, and the window of time.
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/snapshots.h"
#include "trend/trend_model.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

const Clock::time_point kStart = Clock::time_point(std::chrono::sys_days{std::chrono::year(2026) / 12 / 22});

double Ms(Clock::time_point t) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

// The voltage's lines as (seconds after the start, volts).
std::vector<std::vector<std::pair<double, double>>> Voltage(const TrendModel& m, Clock::time_point from = kStart) {
    std::vector<std::vector<std::pair<double, double>>> lines;
    for (const TrendLine& line : m.Lines(TrendQuantity::kVoltage, from)) {
        lines.emplace_back();
        for (const TrendPoint& p : line) lines.back().emplace_back((p.ms - Ms(kStart)) / 1000, p.value);
    }
    return lines;
}

using Lines = std::vector<std::vector<std::pair<double, double>>>;

TEST(TrendRing, KeepsTheNewestUpToItsCapacityAndGrowsNoFurther) {
    TrendModel m(4);
    for (int i = 0; i < 10; ++i) m.Add(Shown(kStart + i * 1s, std::to_string(i)));
    EXPECT_EQ(m.Size(), 4u);
    EXPECT_EQ(m.Storage(), 4u);
    EXPECT_EQ(Voltage(m), (Lines{{{6, 6}, {7, 7}, {8, 8}, {9, 9}}}));
}

TEST(TrendRing, HoldsADayAtTwoSnapshotsASecondInItsFullSize) {
    TrendModel m;
    for (std::size_t i = 0; i < TrendModel::kCapacity + 100; ++i) m.Add(Shown(kStart + i * 250ms, "12.00"));
    EXPECT_EQ(m.Size(), TrendModel::kCapacity);
    EXPECT_EQ(m.Storage(), TrendModel::kCapacity);
    EXPECT_EQ(TrendModel::kCapacity, 2u * 24 * 3600);

    // A day at two a second fills it with none of the day lost.
    TrendModel day;
    for (std::size_t i = 0; i < TrendModel::kCapacity; ++i) day.Add(Shown(kStart + i * 500ms, "12.00"));
    EXPECT_EQ(day.Size(), TrendModel::kCapacity);
    const Lines lines = Voltage(day);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].front().first, 0) << "the first of the day is still there";
    EXPECT_EQ(lines[0].back().first, 24 * 3600 - 0.5);
}

TEST(TrendRing, NewestIsTheTimeOfTheLastSnapshot) {
    TrendModel m(2);
    EXPECT_FALSE(m.Newest());
    for (int i = 0; i < 3; ++i) m.Add(Shown(kStart + i * 1s + 250ms, "12.00"));
    EXPECT_EQ(m.Newest(), kStart + 2s + 250ms);
}

// The trend tool hands a copy of what it kept to the window it makes.
TEST(TrendRing, ACopyTakenPartFullGrowsNoFurtherThanTheOriginal) {
    TrendModel m(5);
    for (int i = 0; i < 3; ++i) m.Add(Shown(kStart + i * 1s, std::to_string(i)));
    TrendModel copy = m;
    TrendModel assigned;
    assigned = m;
    for (TrendModel* t : {&copy, &assigned}) {
        for (int i = 3; i < 10; ++i) t->Add(Shown(kStart + i * 1s, std::to_string(i)));
        EXPECT_EQ(t->Size(), 5u);
        EXPECT_EQ(t->Storage(), 5u);
        EXPECT_EQ(Voltage(*t), (Lines{{{5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}}));
    }
    EXPECT_EQ(Voltage(m), (Lines{{{0, 0}, {1, 1}, {2, 2}}})) << "the original is left as it was";
}

TEST(TrendRing, ForgetsWhatIsOlderThanADay) {
    TrendModel m(4);
    m.Add(Shown(kStart, "1"));
    m.Add(Shown(kStart + 1s, "2"));
    m.Add(Shown(kStart + 2s, "3"));
    m.Add(Shown(kStart + 24h + 1500ms, "4"));
    EXPECT_EQ(m.Size(), 2u);
    // Growing again after the old ones went keeps the order.
    m.Add(Shown(kStart + 24h + 2s, "5"));
    m.Add(Shown(kStart + 24h + 3s, "6"));
    m.Add(Shown(kStart + 24h + 4s, "7"));
    EXPECT_EQ(m.Size(), 4u);
    const double day = 24 * 3600;
    EXPECT_EQ(Voltage(m), (Lines{{{day + 1.5, 4}, {day + 2, 5}, {day + 3, 6}, {day + 4, 7}}}));
}

TEST(TrendRing, GrowingWhileItsOldestAreMidRingKeepsTheOrder) {
    TrendModel m(4);
    m.Add(Shown(kStart, "1"));
    m.Add(Shown(kStart + 1s, "2"));
    m.Add(Shown(kStart + 2s, "3"));
    m.Add(Shown(kStart + 24h + 1500ms, "4"));
    m.Add(Shown(kStart + 24h + 1750ms, "5"));
    m.Add(Shown(kStart + 24h + 2s, "6"));
    const double day = 24 * 3600;
    EXPECT_EQ(Voltage(m), (Lines{{{2, 3}, {day + 1.5, 4}, {day + 1.75, 5}, {day + 2, 6}}}));
}

TEST(TrendGaps, TheLineBreaksWhereTheSupplyWasOffline) {
    TrendModel m;
    m.Add(Shown(kStart, "12.00"));
    m.Add(Shown(kStart + 1s, "12.10"));
    m.Add(Shown(kStart + 2s, "00.00", false));
    m.Add(Shown(kStart + 3s, "00.00", false));
    // Answering again, with the offline display's zeros where nothing came yet.
    m.Add(Shown(kStart + 4s, "00.00"));
    m.Add(Shown(kStart + 5s, "12.20"));
    const Lines lines = Voltage(m);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 2u);
    ASSERT_EQ(lines[1].size(), 1u);
    EXPECT_DOUBLE_EQ(lines[1][0].first, 5);
    EXPECT_NEAR(lines[1][0].second, 12.2, 1e-5);
}

TEST(TrendGaps, AReadingWithoutANumberBreaksOnlyItsOwnLine) {
    TrendModel m;
    m.Add(Shown(kStart, "12.00"));
    m.Add(Shown(kStart + 1s, "12."));
    m.Add(Shown(kStart + 2s, ""));
    m.Add(Shown(kStart + 3s, "1x.00"));
    m.Add(Shown(kStart + 4s, " 12"));
    EXPECT_EQ(Voltage(m), (Lines{{{0, 12}, {1, 12}}, {{4, 12}}}));
    EXPECT_EQ(m.Lines(TrendQuantity::kCurrent, kStart).size(), 1u);
    EXPECT_EQ(m.Lines(TrendQuantity::kCurrent, kStart)[0].size(), 5u);
}

TEST(TrendGaps, ANonFiniteOrOutOfRangeReadingIsNoNumber) {
    TrendModel m;
    m.Add(Shown(kStart, "12.00"));
    m.Add(Shown(kStart + 1s, "inf"));
    m.Add(Shown(kStart + 2s, "12.00"));
    m.Add(Shown(kStart + 3s, "nan"));
    m.Add(Shown(kStart + 4s, "1e99"));
    m.Add(Shown(kStart + 5s, "-inf"));
    m.Add(Shown(kStart + 6s, "12.00"));
    EXPECT_EQ(Voltage(m), (Lines{{{0, 12}}, {{2, 12}}, {{6, 12}}}));
}

TEST(TrendGaps, AReadingNotFromTheSupplyBreaksItsLine) {
    TrendModel m;
    m.Add(Shown(kStart, "12.00"));
    PanelSnapshot left = Shown(kStart + 1s, "12.00");
    left.values[kVoltage].fromSupply = false;
    m.Add(left);
    m.Add(Shown(kStart + 2s, "12.00"));
    EXPECT_EQ(Voltage(m), (Lines{{{0, 12}}, {{2, 12}}}));
    EXPECT_EQ(m.Lines(TrendQuantity::kCurrent, kStart).size(), 1u);
}

TEST(TrendGaps, EachQuantityReadsItsOwnDisplay) {
    TrendModel m;
    m.Add(Shown(kStart, "12.00"));
    const auto only = [&](TrendQuantity q) { return m.Lines(q, kStart).at(0).at(0).value; };
    EXPECT_FLOAT_EQ(only(TrendQuantity::kVoltage), 12.0f);
    EXPECT_FLOAT_EQ(only(TrendQuantity::kCurrent), 0.48f);
    EXPECT_FLOAT_EQ(only(TrendQuantity::kPower), 5.8f);
    EXPECT_FLOAT_EQ(only(TrendQuantity::kVoltageLimit), 15.0f);
    EXPECT_FLOAT_EQ(only(TrendQuantity::kCurrentLimit), 1.0f);
}

TEST(TrendWindowOfTime, StartsAtTheTimeAsked) {
    TrendModel m;
    for (int i = 0; i < 5; ++i) m.Add(Shown(kStart + i * 1min, std::to_string(i)));
    EXPECT_EQ(Voltage(m, kStart + 2min), (Lines{{{120, 2}, {180, 3}, {240, 4}}}));
    EXPECT_EQ(Voltage(m, kStart + 5min), Lines{});
}

struct RangeCase {
    const char* name;
    std::chrono::milliseconds latestAfterStart;
    std::chrono::minutes span;
    std::chrono::milliseconds toAfterStart;
    friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
};

class TrendRanges : public testing::TestWithParam<RangeCase> {};

TEST_P(TrendRanges, EndOnTheNextTenthOfTheSpanAndHoldTheLatest) {
    const RangeCase& c = GetParam();
    const TrendRange range = RangeShowing(kStart + c.latestAfterStart, c.span);
    const auto to = static_cast<std::int64_t>(Ms(kStart + c.toAfterStart));
    EXPECT_EQ(range.toMs, to);
    EXPECT_EQ(range.toMs - range.fromMs, std::chrono::milliseconds(c.span).count());
}

INSTANTIATE_TEST_SUITE_P(
    Range, TrendRanges,
    testing::Values(RangeCase{"OnAStep", 60s, 10min, 60s}, RangeCase{"JustAfterAStep", 60001ms, 10min, 120s},
                    RangeCase{"JustBeforeAStep", 119999ms, 10min, 120s}, RangeCase{"OneMinuteInSixSeconds", 7s, 1min, 12s},
                    RangeCase{"AnHourInSixMinutes", 61min, 60min, 66min}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

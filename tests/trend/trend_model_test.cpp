// The trend's model: the ring and its bounds, the gaps, and the window of time.
#include <chrono>
#include <cmath>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/snapshots.h"
#include "trend/trend_model.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Drives a trend model with made-up snapshots at fixed times and compares the lines it gives back.
// `Voltage` turns those lines into seconds and volts, so a test states a whole history as one
// literal and checks order, bounds and gaps together. The ring tests add more than the capacity or
// more than a day; the gap tests mix in snapshots that must give no point. A randomised test
// replays the same adds on a plain queue as a reference, and the last tests check the range of
// time shown.
const Clock::time_point kStart = Clock::time_point(std::chrono::sys_days{std::chrono::year(2026) / 12 / 22});

double Ms(Clock::time_point t) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

// The voltage's lines as (seconds after the start, volts).
std::vector<std::vector<std::pair<double, double>>> Voltage(const TrendModel& m, Clock::time_point from = kStart) {
    std::vector<std::vector<std::pair<double, double>>> lines;
    for (const TrendLine& line : m.Lines(TrendQuantity::kVoltage, from)) {
        lines.emplace_back();
        // The start is subtracted in whole milliseconds before the division, so offsets such as
        // 1500 ms become exactly 1.5 and the tests can compare with plain equality.
        for (const TrendPoint& p : line) lines.back().emplace_back((p.ms - Ms(kStart)) / 1000, p.value);
    }
    return lines;
}

using Lines = std::vector<std::vector<std::pair<double, double>>>;

// Snapshots 0 to 5 are overwritten and 6 to 9 stay. They come back as one line, oldest first,
// although the ring has wrapped.
TEST(TrendRing, KeepsTheNewestUpToItsCapacityAndGrowsNoFurther) {
    TrendModel m(4);
    for (int i = 0; i < 10; ++i) m.Add(Shown(kStart + i * 1s, std::to_string(i)));
    EXPECT_EQ(m.Size(), 4u);
    EXPECT_EQ(m.Storage(), 4u);
    EXPECT_EQ(Voltage(m), (Lines{{{6, 6}, {7, 7}, {8, 8}, {9, 9}}}));
}

TEST(TrendRing, HoldsADayAtTwoSnapshotsASecondInItsFullSize) {
    TrendModel m;
    // At 250 ms apart, 172900 snapshots span only about 12 hours, so none is dropped for its age
    // and the capacity alone does the bounding.
    for (std::size_t i = 0; i < TrendModel::kCapacity + 100; ++i) m.Add(Shown(kStart + i * 250ms, "12.00"));
    EXPECT_EQ(m.Size(), TrendModel::kCapacity);
    EXPECT_EQ(m.Storage(), TrendModel::kCapacity);
    EXPECT_EQ(TrendModel::kCapacity, 2u * 24 * 3600);

    // A day at two a second fills it with none of the day lost.
    TrendModel day;
    // The last of these is at 172799 half seconds, or 86399.5 s, so the first is still less than a
    // day old and must survive.
    for (std::size_t i = 0; i < TrendModel::kCapacity; ++i) day.Add(Shown(kStart + i * 500ms, "12.00"));
    EXPECT_EQ(day.Size(), TrendModel::kCapacity);
    const Lines lines = Voltage(day);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].front().first, 0) << "the first of the day is still there";
    EXPECT_EQ(lines[0].back().first, 24 * 3600 - 0.5);
}

// Three adds to a ring of two make it wrap, so the newest no longer sits in the last slot filled
// on the first pass.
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
    // The target was made with the default capacity and must take over the 5 of its source;
    // otherwise it would keep all ten snapshots below.
    assigned = m;
    for (TrendModel* t : {&copy, &assigned}) {
        for (int i = 3; i < 10; ++i) t->Add(Shown(kStart + i * 1s, std::to_string(i)));
        EXPECT_EQ(t->Size(), 5u);
        EXPECT_EQ(t->Storage(), 5u);
        EXPECT_EQ(Voltage(*t), (Lines{{{5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}}));
    }
    EXPECT_EQ(Voltage(m), (Lines{{{0, 0}, {1, 1}, {2, 2}}})) << "the original is left as it was";
}

// A plain queue does what the ring does: forget what is older than a day, drop
// the oldest when full, keep the order.
struct QueueModel {
    // A point exactly a day old stays, as only strictly older ones go. The capacity must be at
    // least 1, since with 0 an empty queue would count as full and be popped.
    void Add(double ms, double value) {
        while (!points.empty() && points.front().first < ms - 24.0 * 3600 * 1000) points.pop_front();
        if (points.size() == capacity) points.pop_front();
        points.emplace_back(ms, value);
    }
    std::size_t capacity;
    std::deque<std::pair<double, double>> points;
};

// Runs of steps of a second with jumps of nearly a day between them, so that
// some of the oldest are forgotten, the ring's oldest moves round past its end,
// and it grows again with its oldest anywhere.
TEST(TrendRing, AfterEveryAddHoldsWhatAPlainQueueHolds) {
    // The fixed seed gives the same steps on each run, so a failure can be repeated from the
    // capacity, run and add in its message.
    std::minstd_rand random(24);
    for (std::size_t capacity = 1; capacity <= 9; ++capacity) {
        for (int run = 0; run < 20; ++run) {
            TrendModel ring(capacity);
            QueueModel queue{capacity, {}};
            Clock::time_point t = kStart;
            for (int i = 0; i < 60; ++i) {
                if (random() % 4 == 0) {
                    // The jump falls short of a day by 0 to `capacity` seconds, so a few of the
                    // latest points survive it. With points at 0, 1 and 2 s and a jump of a day
                    // less 1 s, the limit is at 1 s: the first is forgotten and the other two
                    // stay.
                    t += 24h - std::chrono::seconds(random() % (capacity + 1));
                } else {
                    t += 1s;
                }
                ring.Add(Shown(t, std::to_string(i)));
                queue.Add(Ms(t), i);

                std::vector<std::pair<double, double>> expected(queue.points.begin(), queue.points.end());
                std::vector<std::pair<double, double>> held;
                // Times only go forward from the start and each reading is a number, so asking
                // from the start and joining the lines gives all that the ring holds.
                for (const TrendLine& line : ring.Lines(TrendQuantity::kVoltage, kStart))
                    for (const TrendPoint& p : line) held.emplace_back(p.ms, p.value);
                ASSERT_EQ(held, expected) << "capacity " << capacity << ", run " << run << ", add " << i;
                ASSERT_EQ(ring.Size(), queue.points.size());
                // Only an upper bound, because the storage may still be growing towards the
                // capacity.
                ASSERT_LE(ring.Storage(), capacity);
            }
        }
    }
}

// The trend tool hands its model on by moving it.
TEST(TrendRing, WhatIsMovedFromIsAnEmptyModelThatWorksAsANewOne) {
    for (const bool assign : {false, true}) {
        TrendModel m(3);
        for (int i = 0; i < 5; ++i) m.Add(Shown(kStart + i * 1s, std::to_string(i)));
        std::optional<TrendModel> to;
        if (assign) {
            // The target has a capacity of its own, 7. If the assignment merely swapped the two,
            // the source would end up with that 7 and hold all five later snapshots, failing the
            // checks for 3.
            to.emplace(7);
            *to = std::move(m);
        } else {
            to.emplace(std::move(m));
        }
        EXPECT_EQ(Voltage(*to), (Lines{{{2, 2}, {3, 3}, {4, 4}}})) << "the moved-to model has it all";

        EXPECT_EQ(m.Size(), 0u);  // NOLINT(bugprone-use-after-move): left valid on purpose
        EXPECT_FALSE(m.Newest());
        EXPECT_EQ(Voltage(m), Lines{});
        // Adding more than the capacity again shows that the emptied model can grow, wrap and drop
        // its oldest, not just that it reports a size of zero.
        for (int i = 10; i < 15; ++i) m.Add(Shown(kStart + i * 1s, std::to_string(i)));
        EXPECT_EQ(m.Size(), 3u);
        EXPECT_EQ(m.Storage(), 3u) << "the capacity still bounds it";
        EXPECT_EQ(Voltage(m), (Lines{{{12, 12}, {13, 13}, {14, 14}}}));
    }
}

TEST(TrendRing, ForgetsWhatIsOlderThanADay) {
    TrendModel m(4);
    m.Add(Shown(kStart, "1"));
    m.Add(Shown(kStart + 1s, "2"));
    m.Add(Shown(kStart + 2s, "3"));
    // The limit is now 1.5 s after the start, so the snapshots at 0 and 1 s go and the one at 2 s
    // stays beside the new one.
    m.Add(Shown(kStart + 24h + 1500ms, "4"));
    EXPECT_EQ(m.Size(), 2u);
    // Growing again after the old ones went keeps the order.
    m.Add(Shown(kStart + 24h + 2s, "5"));
    // This add puts the limit at 3 s, which forgets the snapshot at 2 s. The four left are then
    // all from the second day, and none went for lack of room.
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
    // The snapshot at 2 s is exactly a day old here and is kept, so the ring fills to 4 with its
    // oldest entry not in the first slot.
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
    // 12.2 has no exact binary form, so it is compared with a tolerance wide enough for single
    // precision, unlike the whole numbers elsewhere.
    EXPECT_NEAR(lines[1][0].second, 12.2, 1e-5);
}

// A trailing point and a leading space still read as 12, while empty text and text with a letter
// inside give no point. The current's line keeps all five points through the same snapshots.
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
    // Finite as text, but far above the largest single-precision value of about 3.4e38. With its
    // neighbours it forms one gap of three snapshots, which must not leave empty lines between the
    // points at 2 s and 6 s.
    m.Add(Shown(kStart + 4s, "1e99"));
    m.Add(Shown(kStart + 5s, "-inf"));
    m.Add(Shown(kStart + 6s, "12.00"));
    EXPECT_EQ(Voltage(m), (Lines{{{0, 12}}, {{2, 12}}, {{6, 12}}}));
}

TEST(TrendGaps, AReadingNotFromTheSupplyBreaksItsLine) {
    TrendModel m;
    m.Add(Shown(kStart, "12.00"));
    PanelSnapshot left = Shown(kStart + 1s, "12.00");
    // The text still reads as a number and the snapshot is online, so this flag alone has to break
    // the line.
    left.values[kVoltage].fromSupply = false;
    m.Add(left);
    m.Add(Shown(kStart + 2s, "12.00"));
    EXPECT_EQ(Voltage(m), (Lines{{{0, 12}}, {{2, 12}}}));
    EXPECT_EQ(m.Lines(TrendQuantity::kCurrent, kStart).size(), 1u);
}

TEST(TrendGaps, EachQuantityReadsItsOwnDisplay) {
    TrendModel m;
    m.Add(Shown(kStart, "12.00"));
    // `at` throws when there is no line or point, so a missing reading fails the test. The five
    // expected values all differ, so reading another quantity's display shows up.
    const auto only = [&](TrendQuantity q) { return m.Lines(q, kStart).at(0).at(0).value; };
    EXPECT_FLOAT_EQ(only(TrendQuantity::kVoltage), 12.0f);
    EXPECT_FLOAT_EQ(only(TrendQuantity::kCurrent), 0.48f);
    EXPECT_FLOAT_EQ(only(TrendQuantity::kPower), 5.8f);
    EXPECT_FLOAT_EQ(only(TrendQuantity::kVoltageLimit), 15.0f);
    EXPECT_FLOAT_EQ(only(TrendQuantity::kCurrentLimit), 1.0f);
}

// The start is inclusive: the snapshot at exactly 2 minutes is in. Asking from after the last one
// gives no lines at all, not one empty line.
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

// The end is the latest time rounded up to a tenth of the span, and a time already on a step
// stays. For 10 minutes the step is 60 s, so 60 s gives 60 s but 60.001 s gives 120 s. The start
// is a midnight in UTC, a whole number of each of these steps from the epoch, so the offsets round
// the same way.
TEST_P(TrendRanges, EndOnTheNextTenthOfTheSpanAndHoldTheLatest) {
    const RangeCase& c = GetParam();
    const TrendRange range = RangeShowing(kStart + c.latestAfterStart, c.span);
    const auto to = static_cast<std::int64_t>(Ms(kStart + c.toAfterStart));
    EXPECT_EQ(range.toMs, to);
    EXPECT_EQ(range.toMs - range.fromMs, std::chrono::milliseconds(c.span).count());
}

INSTANTIATE_TEST_SUITE_P(Range, TrendRanges,
                         testing::Values(RangeCase{"OnAStep", 60s, 10min, 60s},
                                         RangeCase{"JustAfterAStep", 60001ms, 10min, 120s},
                                         RangeCase{"JustBeforeAStep", 119999ms, 10min, 120s},
                                         RangeCase{"OneMinuteInSixSeconds", 7s, 1min, 12s},
                                         RangeCase{"AnHourInSixMinutes", 61min, 60min, 66min}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

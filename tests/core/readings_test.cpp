// The readings model: the table, a reading's number, and what a cycle and the
// offline display leave.
#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "readings/reading_table.h"
#include "readings/readings_from_cycle.h"

namespace {

// A fixed time lets the tests compare the stored time exactly, independent of the clock.
const auto kTime = std::chrono::system_clock::time_point(std::chrono::seconds(1'000'000));

struct NumberCase {
    const char* text;
    std::optional<double> value;
};

class Numbers : public testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, AreTheTextAsShownOrNone) {
    const std::optional<double> value = NumberOf(GetParam().text);
    // An assertion, not an expectation: when just one side holds a number the test must stop here,
    // before the comparison below reads an empty optional.
    ASSERT_EQ(value.has_value(), GetParam().value.has_value()) << '"' << GetParam().text << '"';
    if (value) {
        EXPECT_DOUBLE_EQ(*value, *GetParam().value);
    }
}

// Blanks in front are skipped, so " 05" is 5, but the rest of the text has to be a number to its
// very end: a trailing blank, a CR or a letter leaves none. The result must also be finite, which
// rules out the words for infinity and NaN, and 1e999, which is beyond the range of a double.
INSTANTIATE_TEST_SUITE_P(Reading, Numbers,
                         testing::Values(NumberCase{"12.34", 12.34}, NumberCase{" 05", 5}, NumberCase{"  1.5", 1.5},
                                         NumberCase{"12.", 12}, NumberCase{"-1.0", -1}, NumberCase{"", std::nullopt},
                                         NumberCase{"   ", std::nullopt}, NumberCase{"1x.00", std::nullopt},
                                         NumberCase{"12.3\r", std::nullopt}, NumberCase{"12 ", std::nullopt},
                                         NumberCase{"inf", std::nullopt}, NumberCase{"-inf", std::nullopt},
                                         NumberCase{"nan", std::nullopt}, NumberCase{" INF", std::nullopt},
                                         NumberCase{"1e999", std::nullopt}));

// A set drops duplicates, so a size equal to kReadingCount shows that no two readings share a
// field, a display or a column name.
TEST(ReadingTable, NamesEachFieldColumnAndDisplayOnce) {
    std::set<std::size_t> fields;
    std::set<int> displays;
    std::set<std::string> columns;
    for (const ReadingSpec& spec : kReadings) {
        fields.insert(spec.field);
        displays.insert(spec.display);
        columns.insert(spec.csvColumn);
    }
    EXPECT_EQ(fields.size(), kReadingCount);
    EXPECT_EQ(displays.size(), kReadingCount);
    EXPECT_EQ(columns.size(), kReadingCount);
}

TEST(ReadingTable, LowerCaseLimitTagsFillTheirCapitalsReading) {
    EXPECT_EQ(ReadingOfField(protocol::kU), kVoltageLimit);
    EXPECT_EQ(ReadingOfField(protocol::kLowerU), kVoltageLimit);
    EXPECT_EQ(ReadingOfField(protocol::kLowerI), kCurrentLimit);
    EXPECT_EQ(ReadingOfField(protocol::kLowerP), kPowerLimit);
    EXPECT_EQ(ReadingOfField(protocol::kD), kMarginMinus);
}

// Goes through the real decode, so these tests cover decode and model together. The third argument
// tells AfterCycle whether any text arrived, and it is taken here from the text itself.
Readings Cycle(const Readings& before, const std::string& text) {
    return AfterCycle(before, decode::DecodeCycle(text), !text.empty(), kTime);
}

// The fields follow one another without a CR, since a field ends by its width: V takes five
// characters and the A comes right behind. The second cycle brings W alone, so voltage and status
// have to survive from the first.
TEST(AfterCycle, FieldsThatCameAreFromTheSupplyAndTheOthersKeepTheirs) {
    const Readings first = Cycle(Readings{}, "V12.00A0.480F000010");
    const Readings next = Cycle(first, "W005.8");
    EXPECT_EQ(next.time, kTime);
    EXPECT_EQ(next[kVoltage].text, "12.00");
    EXPECT_EQ(next[kVoltage].value, 12.0);
    EXPECT_TRUE(next[kVoltage].fromSupply);
    EXPECT_EQ(next[kPower].text, "005.8");
    EXPECT_TRUE(next[kPower].fromSupply);
    EXPECT_EQ(next[kVoltageLimit].text, "") << "never drawn";
    EXPECT_FALSE(next[kVoltageLimit].fromSupply);
    EXPECT_FALSE(next[kVoltageLimit].value);
    ASSERT_TRUE(next.status);
    EXPECT_TRUE(next.status->remote) << "a cycle without status keeps the last";
    EXPECT_TRUE(next.online);
}

// Both texts hold the same two fields in opposite order and both must show 20. Where a tag stands
// in the text does not decide; the lower-case field is applied after the capital one.
TEST(AfterCycle, TheLaterOfTwoTagsForOneLimitIsShown) {
    EXPECT_EQ(Cycle(Readings{}, "U15u20")[kVoltageLimit].text, "20");
    EXPECT_EQ(Cycle(Readings{}, "u20U15")[kVoltageLimit].text, "20") << "the decode takes capitals first";
}

// Found but empty is not the same as absent. Without the final V the reading would keep its 12.00;
// with it the old text is cleared.
TEST(AfterCycle, AFieldEndingAtItsTagBlanksItsReading) {
    const Readings next = Cycle(Cycle(Readings{}, "V12.00"), "A0.480V");
    EXPECT_EQ(next[kVoltage].text, "");
    EXPECT_FALSE(next[kVoltage].value);
    EXPECT_FALSE(next[kVoltage].fromSupply) << "cut short at its tag";
}

// The blanks pad each value to the five characters of its field, so that the next tag is not
// swallowed as part of the value before it.
TEST(AfterCycle, ANonFiniteReadingHasNoNumber) {
    const Readings next = Cycle(Readings{}, "Vinf  Anan  W1e999");
    EXPECT_EQ(next[kVoltage].text, "inf  ");
    EXPECT_FALSE(next[kVoltage].value);
    EXPECT_FALSE(next[kCurrent].value);
    EXPECT_FALSE(next[kPower].value);
}

TEST(AfterCycle, ACycleWithNoTextChangesNothingButTheTime) {
    const Readings before = Cycle(Readings{}, "V12.00F100000");
    // Calls AfterCycle directly because the helper would pass kTime again, and the test could not
    // tell whether the time moves on.
    const Readings next = AfterCycle(before, decode::DecodeCycle(""), false, kTime + std::chrono::seconds(1));
    EXPECT_EQ(next[kVoltage].text, "12.00");
    EXPECT_TRUE(next[kVoltage].fromSupply);
    EXPECT_EQ(next.status, before.status);
    EXPECT_EQ(next.time, kTime + std::chrono::seconds(1));
}

TEST(AfterOffline, ShowsItsZerosAndNothingCountsAsFromTheSupply) {
    const Readings offline = AfterOffline(Cycle(Readings{}, "V12.00A0.480U15B 05D 10F100010"), kTime);
    // In the order of kReadings. The last two expect the text that B and D carried in the cycle
    // above, blank included, and not a zero; even so they no longer count as from the supply.
    const char* zeros[] = {"00.00", "0.000", "000.0", "00", "0.00", "000", " 05", " 10"};
    for (std::size_t r = 0; r < kReadingCount; ++r) {
        EXPECT_EQ(offline.values[r].text, zeros[r]) << kReadings[r].csvColumn;
        EXPECT_FALSE(offline.values[r].fromSupply) << kReadings[r].csvColumn;
    }
    EXPECT_EQ(offline[kVoltage].value, 0.0);
    // Going offline drops the status, while a cycle that brings no text keeps it.
    EXPECT_FALSE(offline.status);
    EXPECT_FALSE(offline.online);
}

// One field is enough to be online again, but the origin is kept per reading: the current still
// shows what the offline display left and stays marked so.
TEST(AfterOffline, OnlyTheFieldsThatCameSinceCountAsFromTheSupply) {
    const Readings again = Cycle(AfterOffline(Cycle(Readings{}, "V12.00A0.480"), kTime), "V12.10");
    EXPECT_TRUE(again.online);
    EXPECT_TRUE(again[kVoltage].fromSupply);
    EXPECT_EQ(again[kCurrent].text, "0.000");
    EXPECT_FALSE(again[kCurrent].fromSupply) << "the offline display's zeros, not the supply's";
}

}  // namespace

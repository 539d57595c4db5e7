// The recording's lines: the header, the time, the readings as shown and the flags.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "csv/local_time.h"
#include "fakes/snapshots.h"
#include "fakes/time_zone.h"
#include "readings/reading_table.h"
#include "record/csv_row.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

struct TimeCase {
    const char* name;
    const char* zone;  // POSIX rules, so no zone database is needed
    year_month_day utcDate;
    milliseconds utcTimeOfDay;
    const char* local;
    friend void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }
};

class LocalTimes : public testing::TestWithParam<TimeCase> {};

// The zone object stays in scope while the time is formatted, so the result does not depend on the
// zone of the machine that runs the test.
TEST_P(LocalTimes, ReadAsTheLocalClockWithMillisecondsAndOffset) {
    const TimeCase& c = GetParam();
    TimeZone zone(c.zone);
    EXPECT_EQ(IsoLocalTime(UtcTime(c.utcDate, c.utcTimeOfDay)), c.local);
}

// POSIX counts offsets westward, so -1 means one hour ahead of UTC. Summer time runs from the last
// Sunday of March, at the default 02:00, to the last Sunday of October at 03:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// The zones west and east of UTC also move the date: 20:00:00.001 plus 5:30 is 01:30:00.001 on the
// next day, and 01:00:00.007 on 1 January less 3:30 is 21:30:00.007 on 31 December of the year
// before. The milliseconds keep three digits, and UTC is written as +00:00, not as Z.
INSTANTIATE_TEST_SUITE_P(Time, LocalTimes,
                         testing::Values(TimeCase{"CentralEuropeWinter", kCentralEurope, 2026y / 12 / 22,
                                                  13h + 3min + 7s + 125ms, "2026-12-22T14:03:07.125+01:00"},
                                         TimeCase{"CentralEuropeSummer", kCentralEurope, 2026y / 7 / 1, 12h,
                                                  "2026-07-01T14:00:00.000+02:00"},
                                         TimeCase{"Utc", "UTC0", 2026y / 12 / 22, 23h + 59min + 59s + 999ms,
                                                  "2026-12-22T23:59:59.999+00:00"},
                                         TimeCase{"HalfHourEastIntoTheNextDay", "IST-5:30", 2026y / 12 / 22, 20h + 1ms,
                                                  "2026-12-23T01:30:00.001+05:30"},
                                         TimeCase{"HalfHourWestIntoThePreviousYear", "NST3:30", 2026y / 1 / 1, 1h + 7ms,
                                                  "2025-12-31T21:30:00.007-03:30"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Spelled out in full, so a renamed or moved column fails here even when the table and the header
// change together. The fifteen are the time, eight readings and six flags.
TEST(CsvHeader, IsTheFifteenColumnsEndingInCrLf) {
    EXPECT_EQ(CsvHeaderLine(),
              "time,voltage_V,current_A,power_W,voltage_limit_V,current_limit_A,power_limit_W,margin_plus_pct,"
              "margin_minus_pct,output_on,overtemp,fine,remote,locked,online\r\n");
}

// Built from kReadings, so this fails when the header no longer follows the table, while a change
// made in the table alone shows up in the literal above.
TEST(CsvHeader, IsTheTimeTheReadingTablesColumnsInOrderThenTheFlags) {
    std::string columns = "time";
    for (const ReadingSpec& spec : kReadings) columns += std::string(",") + spec.csvColumn;
    EXPECT_EQ(CsvHeaderLine(), columns + ",output_on,overtemp,fine,remote,locked,online\r\n");
}

struct RowCase {
    const char* name;
    PanelSnapshot snapshot;
    const char* afterTime;  // the row from the comma after the time on
    friend void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }
};

// Takes the snapshot by value, so the change stays in the copy and a case can start from
// FullCycle() or an empty snapshot without affecting another.
PanelSnapshot With(PanelSnapshot s, const std::function<void(PanelSnapshot&)>& change) {
    change(s);
    return s;
}

class Rows : public testing::TestWithParam<RowCase> {};

TEST_P(Rows, HoldTheReadingsAsShownAndTheFlags) {
    TimeZone zone(kCentralEurope);
    PanelSnapshot s = GetParam().snapshot;
    // Replaces whatever time the snapshot came with, so a single prefix fits all cases:
    // 13:03:07.125 UTC is 14:03:07.125 in the winter zone set above.
    s.time = UtcTime(2026y / 12 / 22, 13h + 3min + 7s + 125ms);
    EXPECT_EQ(CsvRow(s), std::string("2026-12-22T14:03:07.125+01:00") + GetParam().afterTime);
}

// A reading's cell keeps its text as shown, the leading space of " 05" included. With no status
// the five flags before online are empty rather than 0, while online is 0 or 1 in each row: an
// empty snapshot gives 13 empty cells and a 0. In the last case the byte B0, a degree sign in
// Latin-1, becomes C2 B0 in UTF-8; the digit 1 after it is written \x31 because a hex escape would
// swallow a plain 1.
INSTANTIATE_TEST_SUITE_P(
    Csv, Rows,
    testing::Values(RowCase{"FullCycle", FullCycle(), ",12.00,0.480,005.8,15,1.00,060, 05, 10,1,0,0,1,0,1\r\n"},
                    RowCase{"EveryFlag",
                            With(FullCycle(),
                                 [](auto& s) { s.status->overtemp = s.status->fine = s.status->locked = true; }),
                            ",12.00,0.480,005.8,15,1.00,060, 05, 10,1,1,1,1,1,1\r\n"},
                    RowCase{"NothingShownYet", PanelSnapshot{}, ",,,,,,,,,,,,,,0\r\n"},
                    RowCase{"PartlyShown",
                            With(PanelSnapshot{},
                                 [](auto& s) {
                                     // Only the voltage is set and there is no status, so the
                                     // flags stay empty although online is 1.
                                     s.values[kVoltage] = ReadingOfText("12.3", true);
                                     s.online = true;
                                 }),
                            ",12.3,,,,,,,,,,,,,1\r\n"},
                    RowCase{"WhatTheSupplyHasNotSentSinceItAnsweredAgainStaysEmpty",
                            With(FullCycle(),
                                 [](auto& s) {
                                     // The false alone empties the cell: the text is still in the
                                     // snapshot but must not reach the row. The neighbouring cells
                                     // keep their values, so the columns do not shift.
                                     s.values[kCurrent] = ReadingOfText("0.000", false);
                                     s.values[kMarginPlus] = ReadingOfText(" 05", false);
                                 }),
                            ",12.00,,005.8,15,1.00,060,, 10,1,0,0,1,0,1\r\n"},
                    RowCase{"OfflineDisplayLeavesTheReadingsEmpty",
                            With(PanelSnapshot{},
                                 [](auto& s) {
                                     // The display still has texts to show, but none of them
                                     // counts as a reading, and online keeps its initial 0.
                                     SetTexts(s, {"00.00", "0.000", "000.0", "00", "0.00", "000", " 05", " 10"}, false);
                                 }),
                            ",,,,,,,,,,,,,,0\r\n"},
                    RowCase{"TextsThatNeedQuotes",
                            With(FullCycle(),
                                 [](auto& s) {
                                     // A comma, a quote, a carriage return and a line feed each
                                     // force quotes around the cell, and a quote inside is
                                     // doubled: 0"48 becomes "0""48".
                                     s.values[kVoltage] = ReadingOfText("1,50", true);
                                     s.values[kCurrent] = ReadingOfText("0\"48", true);
                                     s.values[kPower] = ReadingOfText("5.8\r", true);
                                     s.values[kVoltageLimit] = ReadingOfText("1\n", true);
                                 }),
                            ",\"1,50\",\"0\"\"48\",\"5.8\r\",\"1\n\",1.00,060, 05, 10,1,0,0,1,0,1\r\n"},
                    RowCase{"Latin1TextAsUtf8",
                            With(FullCycle(), [](auto& s) { s.values[kPower] = ReadingOfText("\xB0\x31", true); }),
                            ",12.00,0.480,\xC2\xB0\x31,15,1.00,060, 05, 10,1,0,0,1,0,1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

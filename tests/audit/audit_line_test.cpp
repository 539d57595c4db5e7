// The audit line: a change, what became of it and the readings before it, as
// one JSON object a line.
#include "audit/audit_line.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "fakes/time_zone.h"

namespace {

using namespace std::chrono;

// What the supply last said; blank readings are ones it has not sent.
Readings Before(std::array<const char*, kReadingCount> texts, bool fromSupply = true) {
    // An empty text leaves the reading without a value, as std::stod would throw on it. Leading
    // zeros are dropped in the conversion: "005.8" keeps its text and gets the value 5.8.
    Readings readings;
    for (std::size_t r = 0; r < kReadingCount; ++r) {
        Reading& reading = readings.values[r];
        reading.text = texts[r];
        if (!reading.text.empty()) reading.value = std::stod(reading.text);
        reading.fromSupply = fromSupply;
    }
    return readings;
}

const Readings kAnswered = Before({"12.00", "0.480", "005.8", "15", "1.50", "060", "005", "010"});
// These zeros parse to numbers, yet the expected JSON has null for them. It is fromSupply being
// false that makes the difference, not a missing value.
const Readings kOffline = Before({"00.00", "0.000", "000.0", "00", "0.00", "000", "", ""}, false);
// The current limit came cut short ("I1."): its cell has text and no number.
const Readings kCutField = [] {
    // Copies kAnswered, which must therefore be defined above: objects of one source file are
    // initialized in the order they stand in. Only the current limit differs, so the other seven
    // readings show that one null does not spread.
    Readings readings = kAnswered;
    readings.values[kCurrentLimit] = Reading{"1.", std::nullopt, true};
    return readings;
}();

// Opens the outer object and leaves it open. The origin, text, outcome and reason follow from the
// case, and the "before" part closes it: of its two last braces the first ends "before", the
// second the whole line.
constexpr const char* kTime = R"({"time":"2026-12-22T14:03:07.125+01:00",)";
constexpr const char* kAnsweredJson =
    R"("before":{"voltage_V":12.0,"current_A":0.48,"power_W":5.8,"voltage_limit_V":15.0,"current_limit_A":1.5,)"
    R"("power_limit_W":60.0,"margin_plus_pct":5.0,"margin_minus_pct":10.0}})";
// Margins are null here because their texts are empty, the other six because they did not come
// from the supply.
constexpr const char* kOfflineJson =
    R"("before":{"voltage_V":null,"current_A":null,"power_W":null,"voltage_limit_V":null,"current_limit_A":null,)"
    R"("power_limit_W":null,"margin_plus_pct":null,"margin_minus_pct":null}})";

struct LineCase {
    const char* name;
    supply::Change change;
    Readings before;
    // Holds raw strings where possible, so that a backslash in them is a backslash of the JSON and
    // not of C++.
    std::string json;  // after the time, before the line end
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class AuditLines : public testing::TestWithParam<LineCase> {};

TEST_P(AuditLines, AreOneJsonObjectALine) {
    // In this notation CET-1 is a zone one hour ahead of UTC with no summer time. The 13:03:07.125
    // below is UTC and so must be written as 14:03:07.125+01:00, whatever zone the machine is in.
    const TimeZone zone("CET-1");
    const auto time = sys_days{year{2026} / 12 / 22} + 13h + 3min + 7s + 125ms;
    const LineCase& c = GetParam();
    // The whole line is compared as text, so the order of the fields, the way numbers are written
    // and the single newline at the end are all fixed by this test.
    EXPECT_EQ(audit::AuditLine(time, c.change, c.before), kTime + c.json + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Audit, AuditLines,
    testing::Values(
        LineCase{"SentWithTheReadings",
                 {"key I/O", "KO", Result::Ok()},
                 kAnswered,
                 std::string(R"("origin":"key I/O","text":"KO","outcome":"sent","reason":null,)") + kAnsweredJson},
        LineCase{"RefusedWithItsReasonWhileOffline",
                 {"scpi 127.0.0.1:40112", "VOLT 200", Result::Refusal("Data out of range")},
                 kOffline,
                 std::string(R"("origin":"scpi 127.0.0.1:40112","text":"VOLT 200","outcome":"refused",)") +
                     R"("reason":"Data out of range",)" + kOfflineJson},
        LineCase{"FailedWithItsReason",
                 {"sequence steps.csv step 2", "SV 05.00", Result::Failure("the port took no byte for 30 s")},
                 kAnswered,
                 std::string(R"("origin":"sequence steps.csv step 2","text":"SV 05.00","outcome":"failed",)") +
                     R"("reason":"the port took no byte for 30 s",)" + kAnsweredJson},
        LineCase{"ACutReadingIsNull",
                 {"watchdog", "KO", Result::Ok()},
                 kCutField,
                 R"("origin":"watchdog","text":"KO","outcome":"sent","reason":null,)"
                 R"("before":{"voltage_V":12.0,"current_A":0.48,"power_W":5.8,"voltage_limit_V":15.0,)"
                 R"("current_limit_A":null,"power_limit_W":60.0,"margin_plus_pct":5.0,"margin_minus_pct":10.0}})"},
        LineCase{"QuotesBackslashesAndControlsAreEscaped",
                 {"sequence \"a\\b\".csv step 1", "1\t2\x01", Result::Refusal("line one\nline two")},
                 kOffline,
                 std::string(R"("origin":"sequence \"a\\b\".csv step 1","text":"1\t2\u0001","outcome":"refused",)") +
                     R"("reason":"line one\nline two",)" + kOfflineJson},
        LineCase{"UnicodeStaysAndStrayBytesAreReplaced",
                 {"sequence Spannung µ.csv step 1", "ab\xff", Result::Refusal("not a number that can be sent")},
                 kOffline,
                 std::string(R"("origin":"sequence Spannung µ.csv step 1","text":"ab)") + "\xEF\xBF\xBD" +
                     R"(","outcome":"refused","reason":"not a number that can be sent",)" + kOfflineJson}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

}  // namespace

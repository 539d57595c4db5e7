/*
 * Checks the metrics text in Prometheus's exposition format that is made from a snapshot of the
 * supply's readings and the program's counters. Snapshot() wraps a set of readings with fixed
 * counters, ExpositionText() renders it, and the result is compared whole with two expected texts
 * or searched for single samples. Tables of cases then cover which readings are left out, how
 * label values are escaped and how numbers are written, the last two by calling their functions
 * directly. The tests share only constants, so they can run in any order.
 */
#include "metrics/exposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "fakes/sample_readings.h"

namespace {

// Port, device and version, in that order. The first two label the samples of the supply; the
// version appears only on zeltrik_build_info.
const ExpositionLabels kLabels{"COM2", "/dev/ttyUSB0", "1.0"};

// The counters are fixed and differ from one another, so a value written under the wrong metric
// shows up in the expected texts. An empty age means that no poll cycle has had replies yet.
MetricsSnapshot Snapshot(Readings readings, std::optional<double> age) {
    MetricsSnapshot s;
    s.readings = std::move(readings);
    s.ageSeconds = age;
    s.energyJoules = 123.5;
    s.pollCycles = 42;
    s.reconnects = 2;
    s.txErrors = 1;
    return s;
}

// Compared character for character, so the order of the metrics, the HELP wording and the final
// newline all count: a change to any of them must be made here and in kOfflineText too. The power
// is 5.8 and not 12 x 0.48 = 5.76, because it is the supply's own reading and not a product.
const char* const kOnlineText =
    "# HELP zeltrik_output_voltage_volts Output voltage the supply reports.\n"
    "# TYPE zeltrik_output_voltage_volts gauge\n"
    "zeltrik_output_voltage_volts{port=\"COM2\",device=\"/dev/ttyUSB0\"} 12\n"
    "# HELP zeltrik_output_current_amperes Output current the supply reports.\n"
    "# TYPE zeltrik_output_current_amperes gauge\n"
    "zeltrik_output_current_amperes{port=\"COM2\",device=\"/dev/ttyUSB0\"} 0.48\n"
    "# HELP zeltrik_output_power_watts Output power the supply reports.\n"
    "# TYPE zeltrik_output_power_watts gauge\n"
    "zeltrik_output_power_watts{port=\"COM2\",device=\"/dev/ttyUSB0\"} 5.8\n"
    "# HELP zeltrik_voltage_limit_volts Voltage limit the supply reports.\n"
    "# TYPE zeltrik_voltage_limit_volts gauge\n"
    "zeltrik_voltage_limit_volts{port=\"COM2\",device=\"/dev/ttyUSB0\"} 15\n"
    "# HELP zeltrik_current_limit_amperes Current limit the supply reports.\n"
    "# TYPE zeltrik_current_limit_amperes gauge\n"
    "zeltrik_current_limit_amperes{port=\"COM2\",device=\"/dev/ttyUSB0\"} 1\n"
    "# HELP zeltrik_power_limit_watts Power limit the supply reports.\n"
    "# TYPE zeltrik_power_limit_watts gauge\n"
    "zeltrik_power_limit_watts{port=\"COM2\",device=\"/dev/ttyUSB0\"} 100\n"
    "# HELP zeltrik_margin_plus_ratio Plus margin the supply reports, as a fraction.\n"
    "# TYPE zeltrik_margin_plus_ratio gauge\n"
    "zeltrik_margin_plus_ratio{port=\"COM2\",device=\"/dev/ttyUSB0\"} 0.05\n"
    "# HELP zeltrik_margin_minus_ratio Minus margin the supply reports, as a fraction.\n"
    "# TYPE zeltrik_margin_minus_ratio gauge\n"
    "zeltrik_margin_minus_ratio{port=\"COM2\",device=\"/dev/ttyUSB0\"} 0.1\n"
    "# HELP zeltrik_link_up 1 while the supply answers (the ONLINE lamp), else 0.\n"
    "# TYPE zeltrik_link_up gauge\n"
    "zeltrik_link_up{port=\"COM2\",device=\"/dev/ttyUSB0\"} 1\n"
    "# HELP zeltrik_output_enabled 1 while the supply reports its output on, else 0.\n"
    "# TYPE zeltrik_output_enabled gauge\n"
    "zeltrik_output_enabled{port=\"COM2\",device=\"/dev/ttyUSB0\"} 1\n"
    "# HELP zeltrik_overtemperature 1 while the supply reports overtemperature, else 0.\n"
    "# TYPE zeltrik_overtemperature gauge\n"
    "zeltrik_overtemperature{port=\"COM2\",device=\"/dev/ttyUSB0\"} 0\n"
    "# HELP zeltrik_remote 1 while the supply reports remote operation, else 0.\n"
    "# TYPE zeltrik_remote gauge\n"
    "zeltrik_remote{port=\"COM2\",device=\"/dev/ttyUSB0\"} 1\n"
    "# HELP zeltrik_locked 1 while the supply reports its keys locked, else 0.\n"
    "# TYPE zeltrik_locked gauge\n"
    "zeltrik_locked{port=\"COM2\",device=\"/dev/ttyUSB0\"} 0\n"
    "# HELP zeltrik_reading_age_seconds Seconds since the last poll cycle with replies.\n"
    "# TYPE zeltrik_reading_age_seconds gauge\n"
    "zeltrik_reading_age_seconds{port=\"COM2\",device=\"/dev/ttyUSB0\"} 0.25\n"
    "# HELP zeltrik_output_energy_joules_total Output energy delivered while the supply answered.\n"
    "# TYPE zeltrik_output_energy_joules_total counter\n"
    "zeltrik_output_energy_joules_total{port=\"COM2\",device=\"/dev/ttyUSB0\"} 123.5\n"
    "# HELP zeltrik_poll_cycles_total Poll cycles with replies.\n"
    "# TYPE zeltrik_poll_cycles_total counter\n"
    "zeltrik_poll_cycles_total{port=\"COM2\",device=\"/dev/ttyUSB0\"} 42\n"
    "# HELP zeltrik_reconnects_total Times the port was opened again after it was lost.\n"
    "# TYPE zeltrik_reconnects_total counter\n"
    "zeltrik_reconnects_total{port=\"COM2\",device=\"/dev/ttyUSB0\"} 2\n"
    "# HELP zeltrik_tx_errors_total Sends to the supply that failed.\n"
    "# TYPE zeltrik_tx_errors_total counter\n"
    "zeltrik_tx_errors_total{port=\"COM2\",device=\"/dev/ttyUSB0\"} 1\n"
    "# HELP zeltrik_build_info The program's version, as the label of a constant 1.\n"
    "# TYPE zeltrik_build_info gauge\n"
    "zeltrik_build_info{version=\"1.0\"} 1\n";

// Offline, the readings' gauges and the lamps are gone; the age, the counters
// and the version stay.
const char* const kOfflineText =
    "# HELP zeltrik_link_up 1 while the supply answers (the ONLINE lamp), else 0.\n"
    "# TYPE zeltrik_link_up gauge\n"
    "zeltrik_link_up{port=\"COM2\",device=\"/dev/ttyUSB0\"} 0\n"
    "# HELP zeltrik_reading_age_seconds Seconds since the last poll cycle with replies.\n"
    "# TYPE zeltrik_reading_age_seconds gauge\n"
    "zeltrik_reading_age_seconds{port=\"COM2\",device=\"/dev/ttyUSB0\"} 31.5\n"
    "# HELP zeltrik_output_energy_joules_total Output energy delivered while the supply answered.\n"
    "# TYPE zeltrik_output_energy_joules_total counter\n"
    "zeltrik_output_energy_joules_total{port=\"COM2\",device=\"/dev/ttyUSB0\"} 123.5\n"
    "# HELP zeltrik_poll_cycles_total Poll cycles with replies.\n"
    "# TYPE zeltrik_poll_cycles_total counter\n"
    "zeltrik_poll_cycles_total{port=\"COM2\",device=\"/dev/ttyUSB0\"} 42\n"
    "# HELP zeltrik_reconnects_total Times the port was opened again after it was lost.\n"
    "# TYPE zeltrik_reconnects_total counter\n"
    "zeltrik_reconnects_total{port=\"COM2\",device=\"/dev/ttyUSB0\"} 2\n"
    "# HELP zeltrik_tx_errors_total Sends to the supply that failed.\n"
    "# TYPE zeltrik_tx_errors_total counter\n"
    "zeltrik_tx_errors_total{port=\"COM2\",device=\"/dev/ttyUSB0\"} 1\n"
    "# HELP zeltrik_build_info The program's version, as the label of a constant 1.\n"
    "# TYPE zeltrik_build_info gauge\n"
    "zeltrik_build_info{version=\"1.0\"} 1\n";

TEST(Exposition, OnlineGolden) { EXPECT_EQ(ExpositionText(Snapshot(OnlineReadings(), 0.25), kLabels), kOnlineText); }

// The counters are the same as in the online test, so the two texts differ only through the
// readings and the age.
TEST(Exposition, OfflineGolden) { EXPECT_EQ(ExpositionText(Snapshot(OfflineReadings(), 31.5), kLabels), kOfflineText); }

// Which sample lines a snapshot's text holds for one metric.
bool HasSample(const std::string& text, const std::string& name) {
    // A sample starts a line and has its labels right after the name. Asking for both keeps out
    // the HELP and TYPE lines, where a space stands on either side of the name, and longer names
    // that merely begin with this one. The second test is for a sample on the very first line,
    // which has no newline before it.
    return text.find('\n' + name + '{') != std::string::npos || text.starts_with(name + '{');
}

struct PresenceCase {
    const char* name;
    Readings readings;
    std::optional<double> age;
    // The bare metric name: the checks add the '{' or the space that must follow it.
    const char* metric;
    bool present;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PresenceCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const PresenceCase& c, std::ostream* os) { *os << c.name; }

class Presence : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(Presence, AReadingIsServedOnlyWhenTheSupplySentItThisCycle) {
    const std::string text = ExpositionText(Snapshot(GetParam().readings, GetParam().age), kLabels);
    // The whole text is printed on failure, since a missing sample alone does not show what was
    // served instead.
    EXPECT_EQ(HasSample(text, GetParam().metric), GetParam().present) << text;
    // HELP and TYPE go with the sample, never alone.
    EXPECT_EQ(text.find(std::string("# TYPE ") + GetParam().metric + ' ') != std::string::npos, GetParam().present);
}

// Changes one reading of a full online set, so that a missing sample can only be due to that
// reading or to the online flag. With online false the other values and the status stay in place,
// which OfflineReadings() need not guarantee.
Readings With(ReadingId id, Reading reading, bool online = true) {
    Readings r = OnlineReadings();
    r.values[id] = std::move(reading);
    r.online = online;
    return r;
}

// The link stays online here, so a missing lamp is due to the missing status and not to the link
// being down.
Readings WithoutStatus() {
    Readings r = OnlineReadings();
    r.status.reset();
    return r;
}

// A reading needs both a number and its last flag set to be served. "-.---" has the flag but no
// number, "15" has the number but not the flag, and the empty reading has neither. The first case
// is the counterpart that must be present, for the same metric as "-.---". An age of 0 is a real
// age, unlike the empty one. The names become part of the test names, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Readings, Presence,
    ::testing::Values(PresenceCase{"sent", OnlineReadings(), 0, "zeltrik_output_current_amperes", true},
                      PresenceCase{"not_a_number", With(kCurrent, {"-.---", std::nullopt, true}), 0,
                                   "zeltrik_output_current_amperes", false},
                      PresenceCase{"not_sent_since_reconnect", With(kVoltageLimit, {"15", 15.0, false}), 0,
                                   "zeltrik_voltage_limit_volts", false},
                      PresenceCase{"never_drawn", With(kMarginMinus, {}), 0, "zeltrik_margin_minus_ratio", false},
                      // The model's values may still be from the supply when the link
                      // drops; offline they are stale all the same.
                      PresenceCase{"offline_with_last_values", With(kVoltage, Supplied("12.00", 12), false), 0,
                                   "zeltrik_output_voltage_volts", false},
                      PresenceCase{"age_before_any_cycle", OfflineReadings(), std::nullopt,
                                   "zeltrik_reading_age_seconds", false},
                      PresenceCase{"lamp_before_any_status", WithoutStatus(), 0, "zeltrik_locked", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The flags are the reverse of those in kOnlineText for all four lamps, so between the two tests
// each lamp is seen at both 0 and 1 and cannot be a constant or mixed up with its neighbour.
TEST(Exposition, LampsFollowTheStatusFlags) {
    Readings r = OnlineReadings();
    r.status = decode::Status{.overtemp = true, .locked = true};
    const std::string text = ExpositionText(Snapshot(r, 0), kLabels);
    for (const auto& [metric, value] : std::vector<std::pair<std::string, char>>{{"zeltrik_output_enabled", '0'},
                                                                                 {"zeltrik_overtemperature", '1'},
                                                                                 {"zeltrik_remote", '0'},
                                                                                 {"zeltrik_locked", '1'}}) {
        // The closing newline makes the match cover the whole value: without it a 1 would also
        // match the start of 10.
        EXPECT_NE(text.find(metric + "{port=\"COM2\",device=\"/dev/ttyUSB0\"} " + value + '\n'), std::string::npos)
            << metric;
    }
}

struct EscapeCase {
    const char* name;
    std::string raw;
    std::string escaped;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class Escape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escape, LabelValue) { EXPECT_EQ(EscapeLabelValue(GetParam().raw), GetParam().escaped); }

// Backslash, quote and newline are escaped, while tabs and valid UTF-8 pass unchanged. Invalid
// UTF-8 gives one U+FFFD (EF BF BD) for each byte, not for each sequence: the two bytes C0 AF give
// two, the surrogate's three bytes give three. In the last case a backslash followed by the letter
// n becomes two backslashes and n, which keeps it distinct from a real newline. In new cases, mind
// that a \x escape swallows any hex digits that follow it.
INSTANTIATE_TEST_SUITE_P(
    Values, Escape,
    ::testing::Values(EscapeCase{"plain", "/dev/ttyUSB0", "/dev/ttyUSB0"},
                      EscapeCase{"backslash", R"(\\.\COM2)", R"(\\\\.\\COM2)"},
                      EscapeCase{"quote", "/dev/a\"b", "/dev/a\\\"b"}, EscapeCase{"newline", "/dev/a\nb", "/dev/a\\nb"},
                      EscapeCase{"tab_kept", "a\tb", "a\tb"},
                      EscapeCase{"utf8_kept", "/dev/g\xC3\xA9r\xE2\x82\xAC\xF0\x9F\x94\x8C",
                                 "/dev/g\xC3\xA9r\xE2\x82\xAC\xF0\x9F\x94\x8C"},
                      EscapeCase{"invalid_byte", "/dev/\xFF", "/dev/\xEF\xBF\xBD"},
                      EscapeCase{"overlong_slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      EscapeCase{"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      EscapeCase{"truncated_at_end", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
                      EscapeCase{"past_unicode", "\xF4\x90\x80\x80",
                                 "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      EscapeCase{"escape_not_reescaped", "\\n", "\\\\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Exposition, LabelsAreEscapedInTheText) {
    // Every label gets a character that needs escaping, to show that the port, the device and the
    // version all pass through it. The device's newline comes out as a backslash and an n, so the
    // sample stays on one line.
    const std::string text = ExpositionText(Snapshot(OfflineReadings(), 0), {"COM\"2", "a\\b\nc", "1.0\"x"});
    EXPECT_NE(text.find("zeltrik_link_up{port=\"COM\\\"2\",device=\"a\\\\b\\nc\"} 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("zeltrik_build_info{version=\"1.0\\\"x\"} 1\n"), std::string::npos) << text;
}

// With no name to give, GoogleTest numbers these cases from 0 in the order of the list.
struct NumberCase {
    double value;
    const char* text;
};

class Number : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Number, ShortestTextThatReadsBackExactly) {
    const std::string text = FormatSampleValue(GetParam().value);
    EXPECT_EQ(text, GetParam().text);
    // NaN is not equal even to itself, so the exact comparison after reading back is made for
    // finite values only.
    if (std::isfinite(GetParam().value)) {
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), GetParam().value);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, Number,
                         ::testing::Values(NumberCase{12.0, "12"}, NumberCase{0.48, "0.48"}, NumberCase{0.05, "0.05"},
                                           NumberCase{0.1 + 0.2, "0.30000000000000004"}, NumberCase{1e21, "1e+21"},
                                           NumberCase{4.9e-324, "5e-324"}, NumberCase{-2.5, "-2.5"},
                                           NumberCase{9007199254740993.0, "9007199254740992"},
                                           NumberCase{std::numeric_limits<double>::infinity(), "+Inf"},
                                           NumberCase{-std::numeric_limits<double>::infinity(), "-Inf"},
                                           NumberCase{std::numeric_limits<double>::quiet_NaN(), "NaN"}));

}  // namespace

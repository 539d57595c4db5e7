/*
 * Hands text lines to a simulated supply and checks the text it sends back, with no port or clock
 * between them. Each test builds its own SupplyModel from a PowerOn, brings it into a state
 * through Handle and then queries it, so no case depends on another. The model carries its state
 * from line to line, which makes the order of the lines part of each case. Handle returns a reply
 * with its line end, or an empty string for a line it ignores. The expected values are the
 * supply's formatted text, so they cover rounding and width along with the arithmetic.
 */
#include "supply_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/protocol.h"

namespace {

using sim::PowerOn;
using sim::Settings;
using sim::SupplyModel;

// Applies the lines in order. The tests that call it want only the state the lines leave behind
// and drop the replies.
std::string Feed(SupplyModel& model, const std::vector<std::string>& lines) {
    std::string replies;
    for (const auto& line : lines) replies += model.Handle(line);
    return replies;
}

// The nine replies of one poll cycle.
std::string Cycle(SupplyModel& model) {
    std::string replies;
    for (const char* query : protocol::kQueries) replies += model.Handle(query);
    return replies;
}

std::string Line(const std::string& text) { return text + "\r\n"; }

// The braces given for the settings read, in order: set voltage in hundredths of a volt, voltage
// limit in volts, current limit in hundredths of an amp, power limit in watts, then the plus and
// minus margins in percent. {1200, 15, 100, 60, 5, 5} is 12.00 V within 15 V, 1.00 A and 60 W,
// with margins of 5 %.
PowerOn WithLoad(Settings settings, double ohms) {
    PowerOn start;
    start.settings = settings;
    start.loadOhms = ohms;
    return start;
}

// ---- every reply has its tag, exactly its width and the line end

struct ShapeCase {
    const char* name;
    PowerOn start;
    std::vector<std::string> lines;
};

// GoogleTest finds this by its name and argument type, and prints the case's name on a failure in
// place of its raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ReplyShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(ReplyShape, EveryQueryGetsItsTagAndExactlyItsWidth) {
    SupplyModel model(GetParam().start);
    Feed(model, GetParam().lines);
    for (const char* query : protocol::kQueries) {
        const std::string reply = model.Handle(query);
        // Stops the test here on a short reply, because front() needs a character and size() - 2
        // would wrap round below two.
        ASSERT_GE(reply.size(), 3u) << query;
        const char tag = reply.front();
        EXPECT_EQ(std::toupper(tag), query[0]) << reply;
        // The status width stands unless a field has exactly this tag. The lower case tags of a
        // selected limit therefore need entries of their own in kFields: "u16" measured against
        // the status width would fail.
        std::size_t width = protocol::kStatusWidth;
        for (const auto& field : protocol::kFields) {
            if (field.tag == tag) width = field.width;
        }
        EXPECT_EQ(reply.size(), 1 + width + 2) << reply;
        EXPECT_EQ(reply.substr(reply.size() - 2), "\r\n") << reply;
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, ReplyShape,
    testing::Values(ShapeCase{"Default", PowerOn{}, {}},
                    ShapeCase{"AllZeroOutputOff", WithLoad({0, 0, 0, 0, 0, 0}, 25), {"KO"}},
                    ShapeCase{"TenAmpsIntoOneOhm", WithLoad({9900, 99, 1000, 300, 999, 999}, 1), {}},
                    ShapeCase{"FullPowerIntoThirtyOhms", WithLoad({9900, 99, 1000, 300, 999, 999}, 30), {"KB"}},
                    ShapeCase{"HighLoadMarginMinus", WithLoad({9900, 99, 1000, 300, 999, 999}, 1e6), {"KD"}},
                    ShapeCase{"EncoderOnEachLimit", PowerOn{}, {"SU+", "SI+", "SP+"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the readings of a supply just switched on

TEST(DefaultState, RepliesWithTheExampleValues) {
    SupplyModel model(PowerOn{});
    // The default load is 25 ohms: 12.00 V drives 0.480 A, and the 5.76 W are shown rounded as
    // 005.8.
    EXPECT_EQ(Cycle(model), "V12.00\r\nA0.480\r\nW005.8\r\nU15\r\nI1.00\r\nP060\r\nF100010\r\nB005\r\nD005\r\n");
}

// ---- typed setpoints, steps and the encoder pointer

struct CommandCase {
    std::vector<std::string> lines;
    const char* query;
    std::string reply;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    for (const auto& line : c.lines) *os << line << " | ";
    *os << c.query;
}

class Command : public testing::TestWithParam<CommandCase> {};

TEST_P(Command, ChangesTheQueriedValue) {
    SupplyModel model(PowerOn{});
    Feed(model, GetParam().lines);
    EXPECT_EQ(model.Handle(GetParam().query), Line(GetParam().reply));
}

// A number out of range is held to the nearest end, while text that is not a number or lacks the
// space changes nothing. V reports the output, not the setting, so the 30 V case raises the other
// limits first: into 25 ohms it needs 1.2 A, more than the default 1.00 A. Lowering the voltage
// limit to 10 takes the set voltage down with it, and raising the limit to 20 does not bring it
// back.
INSTANTIATE_TEST_SUITE_P(
    Setpoints, Command,
    testing::Values(CommandCase{{"SV 12.50"}, "V", "V12.50"}, CommandCase{{"SV 07"}, "V", "V07.00"},
                    CommandCase{{"SV 50.00"}, "V", "V15.00"},  // held to the voltage limit
                    CommandCase{{"SU 99", "SI 10.00", "SP 300", "SV 30.00"}, "V", "V30.00"},
                    CommandCase{{"SV -3"}, "V", "V00.00"}, CommandCase{{"SU 05"}, "U", "U05"},
                    CommandCase{{"SU 150"}, "U", "U99"}, CommandCase{{"SU 15.6"}, "U", "U16"},
                    CommandCase{{"SU 10"}, "V", "V10.00"},  // lowering the limit lowers the set voltage
                    CommandCase{{"SU 10", "SU 20"}, "V", "V10.00"}, CommandCase{{"SI 1.5"}, "I", "I1.50"},
                    CommandCase{{"SI 10.00"}, "I", "I10.0"}, CommandCase{{"SI 12.00"}, "I", "I10.0"},
                    CommandCase{{"SP 007"}, "P", "P007"}, CommandCase{{"SP 500"}, "P", "P300"},
                    CommandCase{{"SP 1e300"}, "P", "P300"},
                    CommandCase{{"SV13.00"}, "V", "V12.00"},  // not the setpoint form: ignored
                    CommandCase{{"SV 1x"}, "V", "V12.00"}, CommandCase{{"SV nan"}, "V", "V12.00"},
                    CommandCase{{"SV "}, "V", "V12.00"}));

// A normal step is 0.10 V, 0.10 A or 10 W and a fine one 0.01 V, 0.01 A or 1 W, so "KF" then "SI-"
// gives 0.99. The voltage limit moves by 1 V in both modes and the margins by 1 %. Steps stop at
// the ends of the range: 5 W less 10 is 0, and 99 V stays 99. Stepped limits answer in lower case
// because the step also selects them.
INSTANTIATE_TEST_SUITE_P(Steps, Command,
                         testing::Values(CommandCase{{"SV+"}, "V", "V12.10"}, CommandCase{{"SV-"}, "V", "V11.90"},
                                         CommandCase{{"KF", "SV+"}, "V", "V12.01"},
                                         CommandCase{{"KF", "KN", "SV+"}, "V", "V12.10"},
                                         CommandCase{{"SU+"}, "U", "u16"}, CommandCase{{"KF", "SU-"}, "U", "u14"},
                                         CommandCase{{"SU 99", "SU+"}, "U", "u99"}, CommandCase{{"SI+"}, "I", "i1.10"},
                                         CommandCase{{"KF", "SI-"}, "I", "i0.99"},
                                         CommandCase{{"SI 10.00", "SI+"}, "I", "i10.0"},
                                         CommandCase{{"SP+"}, "P", "p070"}, CommandCase{{"KF", "SP+"}, "P", "p061"},
                                         CommandCase{{"SP 005", "SP-"}, "P", "p000"}, CommandCase{{"SB+"}, "B", "B006"},
                                         CommandCase{{"SB-", "SB-", "SB-", "SB-", "SB-", "SB-"}, "B", "B000"},
                                         CommandCase{{"SD-"}, "D", "D004"}, CommandCase{{"SD+"}, "D", "D006"}));

struct SelectionCase {
    std::vector<std::string> lines;
    std::string tags;  // of the U, I and P replies
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    for (const auto& line : c.lines) *os << line << " | ";
    *os << c.tags;
}

class EncoderSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(EncoderSelection, TheSelectedLimitComesUnderItsLowerCaseTag) {
    SupplyModel model(PowerOn{});
    Feed(model, GetParam().lines);
    std::string tags;
    for (const char* query : {"U", "I", "P"}) tags += model.Handle(query).front();
    EXPECT_EQ(tags, GetParam().tags);
}

// A step on a limit moves the selection there, and a step of the output voltage clears it. Margin
// steps, typed setpoints and "KF" leave it alone. In local a step is ignored whole, so it selects
// nothing either.
INSTANTIATE_TEST_SUITE_P(Steps, EncoderSelection,
                         testing::Values(SelectionCase{{}, "UIP"}, SelectionCase{{"SU+"}, "uIP"},
                                         SelectionCase{{"SI-"}, "UiP"}, SelectionCase{{"SP+"}, "UIp"},
                                         SelectionCase{{"SU+", "SI+"}, "UiP"}, SelectionCase{{"SU+", "SV+"}, "UIP"},
                                         SelectionCase{{"SP-", "SV-"}, "UIP"},
                                         SelectionCase{{"SU+", "SB+", "SD-"}, "uIP"},
                                         SelectionCase{{"SU+", "SU 20", "KF"}, "uIP"},
                                         SelectionCase{{"KRD", "SU+"}, "UIP"}));

// ---- remote and local

class LocalOperation : public testing::TestWithParam<std::string> {};

// Sends the same command in both states. Local must leave all nine replies as they were; remote
// must then change at least one, which shows that the command was able to have an effect at all.
TEST_P(LocalOperation, IgnoresTheCommandThatRemoteApplies) {
    SupplyModel model(PowerOn{});
    EXPECT_EQ(model.Handle("KRD"), "");
    const std::string before = Cycle(model);
    EXPECT_EQ(model.Handle(GetParam()), "");
    EXPECT_EQ(Cycle(model), before);

    model.Handle("KRE");
    // Taken afresh because "KRE" itself changes the status reply; compared with the cycle from
    // local, the last check would pass for a command that did nothing.
    const std::string inRemote = Cycle(model);
    model.Handle(GetParam());
    EXPECT_NE(Cycle(model), inRemote);
}

INSTANTIATE_TEST_SUITE_P(Commands, LocalOperation,
                         testing::Values("SV 05.00", "SU 20", "SI 0.50", "SP 010", "SV+", "SU-", "SI+", "SP-", "SB+",
                                         "SD-", "KO", "KF", "KB", "KD"));

// Unlike the other commands, these two must work in local, or the supply could not be brought back
// to remote. They set the state instead of toggling it, so a second "KRE" changes nothing.
TEST(RemoteSwitch, KreAndKrdAreTakenInEitherStateAndShowInTheStatus) {
    PowerOn start;
    start.remote = false;
    SupplyModel model(start);
    EXPECT_EQ(model.Handle("F"), "F100000\r\n");
    model.Handle("KRE");
    model.Handle("KRE");
    EXPECT_EQ(model.Handle("F"), "F100010\r\n");
    model.Handle("KRD");
    EXPECT_EQ(model.Handle("F"), "F100000\r\n");
}

TEST(UnknownLines, AreIgnored) {
    SupplyModel model(PowerOn{});
    const std::string before = Cycle(model);
    // Near misses of real lines: a query in lower case, a space before or after, a known command
    // with more letters behind it, or one cut short. A line has to match as a whole, not by its
    // beginning.
    for (const char* line : {"", "u", "i", "p", "v", "X", "KX", "SX+", "SV+ ", " V", "VV", "EEPROM", "KR"}) {
        EXPECT_EQ(model.Handle(line), "") << line;
    }
    EXPECT_EQ(Cycle(model), before);
}

// ---- status flags

struct StatusCase {
    const char* name;
    PowerOn start;
    std::vector<std::string> lines;
    std::string reply;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusFlags : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusFlags, SitAtTheirPositions) {
    SupplyModel model(GetParam().start);
    Feed(model, GetParam().lines);
    EXPECT_EQ(model.Handle("F"), Line(GetParam().reply));
}

PowerOn Overtemp() {
    PowerOn start;
    start.overtemp = true;
    return start;
}

PowerOn Locked() {
    PowerOn start;
    start.locked = true;
    return start;
}

// Counted from the left after the F, the first digit is the output, the second overtemperature,
// the third fine steps, the fifth remote and the sixth the lock. The fourth stays 0 in these
// cases. "KO" toggles, so sending it twice gives the default reply again.
INSTANTIATE_TEST_SUITE_P(Flags, StatusFlags,
                         testing::Values(StatusCase{"Default", PowerOn{}, {}, "F100010"},
                                         StatusCase{"OutputOff", PowerOn{}, {"KO"}, "F000010"},
                                         StatusCase{"OutputBackOn", PowerOn{}, {"KO", "KO"}, "F100010"},
                                         StatusCase{"Fine", PowerOn{}, {"KF"}, "F101010"},
                                         StatusCase{"Local", PowerOn{}, {"KRD"}, "F100000"},
                                         StatusCase{"Overtemp", Overtemp(), {}, "F110010"},
                                         StatusCase{"Locked", Locked(), {}, "F100011"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the output into the load

struct OutputCase {
    const char* name;
    PowerOn start;
    std::vector<std::string> lines;
    std::string readings;  // V, A and W replies, without line ends
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class Output : public testing::TestWithParam<OutputCase> {};

TEST_P(Output, FollowsTheSetVoltageWithinTheLimits) {
    SupplyModel model(GetParam().start);
    Feed(model, GetParam().lines);
    std::string readings;
    for (const char* query : {"V", "A", "W"}) {
        const std::string reply = model.Handle(query);
        if (!readings.empty()) readings += ' ';
        // Leaves off the carriage return and line feed, so that the three readings join into one
        // line.
        readings.append(reply, 0, reply.size() - 2);
    }
    EXPECT_EQ(readings, GetParam().readings);
}

// The output is the lowest of the set voltage with its margin, the voltage limit, the current
// limit times the load, and the square root of the power limit times the load. 0.20 A into 25 ohms
// gives 5 V, 2 W into 50 ohms gives 10 V, and 300 W into 30 ohms gives 94.87 V. A plus margin of
// 50 % asks for 18 V and is held to the 15 V limit; a minus margin of 999 % ends at zero, not
// below.
INSTANTIATE_TEST_SUITE_P(
    Load, Output,
    testing::Values(
        OutputCase{"SetVoltage", PowerOn{}, {}, "V12.00 A0.480 W005.8"},
        OutputCase{"VoltageLimit", WithLoad({1200, 10, 100, 60, 5, 5}, 25), {}, "V10.00 A0.400 W004.0"},
        OutputCase{"CurrentLimit", WithLoad({1200, 15, 20, 60, 5, 5}, 25), {}, "V05.00 A0.200 W001.0"},
        OutputCase{"PowerLimit", WithLoad({1200, 15, 100, 2, 5, 5}, 50), {}, "V10.00 A0.200 W002.0"},
        OutputCase{"TenAmps", WithLoad({9900, 99, 1000, 300, 5, 5}, 1), {}, "V10.00 A10.00 W100.0"},
        OutputCase{"FullPower", WithLoad({9900, 99, 1000, 300, 5, 5}, 30), {}, "V94.87 A3.162 W300.0"},
        OutputCase{"Off", PowerOn{}, {"KO"}, "V00.00 A0.000 W000.0"},
        OutputCase{"MarginPlus", PowerOn{}, {"KB"}, "V12.60 A0.504 W006.4"},
        OutputCase{"MarginMinus", PowerOn{}, {"KD"}, "V11.40 A0.456 W005.2"},
        OutputCase{"MarginNorm", PowerOn{}, {"KB", "KM"}, "V12.00 A0.480 W005.8"},
        OutputCase{"MarginWithinLimit", WithLoad({1200, 15, 100, 60, 50, 5}, 25), {"KB"}, "V15.00 A0.600 W009.0"},
        OutputCase{"MarginFollowsPercent", PowerOn{}, {"KD", "SD+"}, "V11.28 A0.451 W005.1"},
        OutputCase{"FullMarginMinus", WithLoad({1200, 15, 100, 60, 5, 999}, 25), {"KD"}, "V00.00 A0.000 W000.0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

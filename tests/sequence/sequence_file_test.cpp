/*
 * Feeds step lists as CSV text to ParseSequence and compares either the parsed steps or the exact
 * refusal message. The refusals are table rows run through one parameterised test, first against
 * the parser's own limits and then with lower bench maxima passed in. A refusal must leave no
 * steps at all, so one bad line discards the good ones before it. ReadSequenceFile is tried on a
 * file in the test's temporary directory, which grows past the size limit and is then removed.
 */
#include "sequence/sequence_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

using sequence::OnFail;
using sequence::ParseSequence;
using sequence::Step;

TEST(SequenceFile, ReadsColumnsByNameInAnyOrder) {
    const auto file = ParseSequence(
        "# a ramp\r\n"
        "on_fail,max_A,current_A,voltage_V,dwell_s,min_V,power_W,max_V,min_A\r\n"
        "continue,0.5,1.5,12.5,2,12,150,13,0.1\r\n"
        "\r\n"
        "# the next one stops on a failed check\n"
        ",,\"0.25\",5,0.1,,,,\n");
    // The text after the assertion is evaluated on failure alone, which is when error holds a
    // value to dereference.
    ASSERT_FALSE(file.error) << file.error->message;
    ASSERT_EQ(file.steps.size(), 2u);
    const Step& first = file.steps[0];
    EXPECT_EQ(first.line, 3);
    EXPECT_EQ(first.dwellSeconds, 2);
    EXPECT_EQ(first.voltage, 12.5);
    EXPECT_EQ(first.current, 1.5);
    EXPECT_EQ(first.power, 150);
    EXPECT_EQ(first.voltageCheck.min, 12);
    EXPECT_EQ(first.voltageCheck.max, 13);
    EXPECT_EQ(first.currentCheck.min, 0.1);
    EXPECT_EQ(first.currentCheck.max, 0.5);
    EXPECT_EQ(first.onFail, OnFail::Continue);
    const Step& second = file.steps[1];
    EXPECT_EQ(second.line, 6);
    EXPECT_EQ(second.current, 0.25);
    EXPECT_FALSE(second.power);
    // All four bound cells are empty, so neither check has a limit; the empty on_fail cell below
    // likewise falls back to Stop.
    EXPECT_FALSE(second.IsChecked());
    EXPECT_EQ(second.onFail, OnFail::Stop);
}

TEST(SequenceFile, TakesTheBoundsAndAMarkAndNoFinalLineEnd) {
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // that follows: joined to "dwell_s", \xBF would swallow the d. The spaces around voltage_V
    // must not become part of the column name, and the last step has no line end.
    const auto file = ParseSequence(
        "\xEF\xBB\xBF"
        "dwell_s, voltage_V ,current_A\n0.1,0,0\n86400,99,10");
    ASSERT_FALSE(file.error) << file.error->message;
    ASSERT_EQ(file.steps.size(), 2u);
    EXPECT_EQ(file.steps[1].dwellSeconds, 86400);
    EXPECT_EQ(file.steps[1].voltage, 99);
    EXPECT_EQ(file.steps[1].current, 10);
    // -0 == 0 holds, so comparing values would not notice a negative zero; signbit does.
    EXPECT_FALSE(std::signbit(ParseSequence("dwell_s,voltage_V,current_A\n1,-0,0").steps.at(0).voltage));
}

// A check may ask for one value exactly: equal bounds are no crossing.
TEST(SequenceFile, TakesBoundsThatAreEqual) {
    const auto file = ParseSequence("dwell_s,voltage_V,current_A,min_V,max_V,min_A,max_A\n1,5,1,5,5,0.2,0.2\n");
    ASSERT_FALSE(file.error) << file.error->message;
    ASSERT_EQ(file.steps.size(), 1u);
    EXPECT_EQ(file.steps[0].voltageCheck.min, 5);
    EXPECT_EQ(file.steps[0].voltageCheck.max, 5);
    EXPECT_EQ(file.steps[0].currentCheck.min, 0.2);
    EXPECT_EQ(file.steps[0].currentCheck.max, 0.2);
}

struct Refusal {
    const char* name;
    std::string text;
    std::string message;
    // Rows that try the parser's own limits leave this at its default.
    safety::Maxima maxima = {};
};

// GoogleTest finds this overload by argument lookup and shows a row by its name instead of dumping
// the struct's bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, AsAWholeWithLineAndColumn) {
    const auto file = ParseSequence(GetParam().text, GetParam().maxima);
    ASSERT_TRUE(file.error);
    EXPECT_EQ(file.error->message, GetParam().message);
    // BadStepAfterGood has two valid steps before the bad one, and they must be gone too.
    EXPECT_TRUE(file.steps.empty());
}

const std::string kHead = "dwell_s,voltage_V,current_A\n";

INSTANTIATE_TEST_SUITE_P(
    Files, Refused,
    testing::Values(
        Refusal{"Empty", "", "the file has no header"},
        Refusal{"OnlyComments", "# nothing\n\n", "the file has no header"},
        Refusal{"NoStep", "# head\n" + kHead + "# none\n", "line 2: no step after the header"},
        Refusal{"UnknownColumn", "dwell_s,voltage_V,current_A,volts\n1,2,3,4\n",
                "line 1, column 4: unknown column \"volts\""},
        Refusal{"ColumnTwice", "dwell_s,voltage_V,current_A,dwell_s\n",
                "line 1, column 4: column \"dwell_s\" given twice"},
        Refusal{"MissingColumn", "dwell_s,voltage_V\n1,2\n", "line 1: no column \"current_A\""},
        Refusal{"CommaDecimal", "# x\n\n" + kHead + "1,\"12,5\",1\n",
                "line 4, column 2 (voltage_V): not a number: \"12,5\""},
        Refusal{"Word", kHead + "1,2,3\nabc,2,3\n", "line 3, column 1 (dwell_s): not a number: \"abc\""},
        Refusal{"TrailingText", kHead + "1,2,3A\n", "line 2, column 3 (current_A): not a number: \"3A\""},
        Refusal{"Infinite", kHead + "inf,2,3\n", "line 2, column 1 (dwell_s): not a number: \"inf\""},
        Refusal{"EmptyRequired", kHead + "1,,3\n", "line 2, column 2 (voltage_V): empty"},
        Refusal{"DwellShort", kHead + "0.09,2,3\n", "line 2, column 1 (dwell_s): out of bounds 0.1 to 86400: \"0.09\""},
        Refusal{"DwellLong", kHead + "86401,2,3\n",
                "line 2, column 1 (dwell_s): out of bounds 0.1 to 86400: \"86401\""},
        Refusal{"VoltageHigh", kHead + "1,99.01,3\n", "line 2, column 2 (voltage_V): out of bounds 0 to 99: \"99.01\""},
        Refusal{"VoltageNegative", kHead + "1,-1,3\n", "line 2, column 2 (voltage_V): out of bounds 0 to 99: \"-1\""},
        Refusal{"CurrentHigh", kHead + "1,2,10.5\n", "line 2, column 3 (current_A): out of bounds 0 to 10: \"10.5\""},
        Refusal{"PowerHigh", "power_W,dwell_s,voltage_V,current_A\n301,1,2,3\n",
                "line 2, column 1 (power_W): out of bounds 0 to 300: \"301\""},
        Refusal{"PowerFraction", "power_W,dwell_s,voltage_V,current_A\n150.5,1,2,3\n",
                "line 2, column 1 (power_W): not whole watts: \"150.5\""},
        Refusal{"BoundsCrossed", "dwell_s,voltage_V,current_A,min_A,max_A\n1,2,3,0.5,0.4\n",
                "line 2, column 5 (max_A): below min_A: \"0.4\""},
        Refusal{"VoltageBoundsCrossed", "dwell_s,voltage_V,current_A,min_V,max_V\n1,5,1,5.1,4.9\n",
                "line 2, column 5 (max_V): below min_V: \"4.9\""},
        Refusal{"VoltageBoundsCrossedInAnyOrder", "max_V,dwell_s,voltage_V,min_V,current_A\n4,1,5,6,1\n",
                "line 2, column 1 (max_V): below min_V: \"4\""},
        Refusal{"BadOnFail", "dwell_s,voltage_V,current_A,on_fail\n1,2,3,abort\n",
                "line 2, column 4 (on_fail): neither stop nor continue: \"abort\""},
        Refusal{"TooManyCells", kHead + "1,2,3\n1,2,3,4\n", "line 3, column 4: 4 cells where the header has 3"},
        Refusal{"TooFewCells", kHead + "1,2\n", "line 2, column 3: 2 cells where the header has 3"},
        Refusal{"BadStepAfterGood", kHead + "1,2,3\n1,2,3\n1,2,x\n",
                "line 4, column 3 (current_A): not a number: \"x\""},
        Refusal{"QuoteNotClosed", kHead + "1,\"2\n,3\n", "line 2, column 2: a quote that is not closed"},
        Refusal{"TextAfterQuote", kHead + "1,\"2\"x,3\n", "line 2, column 2: text after the closing quote"},
        Refusal{"QuoteInCell", kHead + "1,2\"\",3\n", "line 2, column 2: a quote inside an unquoted cell"},
        Refusal{"LineInNumber", kHead + "1,\"2\n\",3\n", "line 2, column 2 (voltage_V): not a number: \"2\n\""},
        Refusal{"LinesCountedInQuotes", kHead + "1,2,\"3\r\n\"x\n", "line 3, column 3: text after the closing quote"},
        Refusal{"Nul", kHead + "1,2,3\n1,2" + std::string(1, '\0') + ",3\n", "line 3, column 2: a NUL byte"},
        Refusal{"NulInComment", "# a" + std::string(1, '\0') + "\n" + kHead + "1,2,3\n",
                "line 1, column 1: a NUL byte"},
        Refusal{"TooLarge", kHead + std::string(sequence::kMaxFileBytes, '#'), "the file is larger than 1 MiB"}));

// Volts, amps and watts, each below the supply's own limit of 99 V, 10 A and 300 W, so these
// refuse values that would otherwise pass.
constexpr safety::Maxima kBench{12.0, 2.0, 100.0};

// The last row breaks both voltage limits, 99 and 12; the message must name 99, which fixes the
// order of the two tests.
INSTANTIATE_TEST_SUITE_P(
    BenchMaxima, Refused,
    testing::Values(Refusal{"Voltage", kHead + "1,5,1\n1,12.5,1\n",
                            "line 3, column 2 (voltage_V): above the bench maximum of 12 V: \"12.5\"", kBench},
                    Refusal{"Current", kHead + "1,5,2.01\n",
                            "line 2, column 3 (current_A): above the bench maximum of 2 A: \"2.01\"", kBench},
                    Refusal{"Power", "power_W,dwell_s,voltage_V,current_A\n101,1,2,1\n",
                            "line 2, column 1 (power_W): above the bench maximum of 100 W: \"101\"", kBench},
                    Refusal{"SupplysOwnRangeFirst", kHead + "1,99.5,1\n",
                            "line 2, column 2 (voltage_V): out of bounds 0 to 99: \"99.5\"", kBench}));

// The maxima are inclusive: 12 V, 2 A and 100 W pass here, while 2.01 A and 101 W are refused
// above.
TEST(SequenceFile, TakesSetpointsAtTheBenchMaxima) {
    const auto file = ParseSequence("power_W,dwell_s,voltage_V,current_A\n100,1,12,2\n", kBench);
    ASSERT_FALSE(file.error) << file.error->message;
    EXPECT_EQ(file.steps.at(0).voltage, 12);
}

TEST(SequenceFile, ReadsAFileAndRefusesOneThatIsTooLarge) {
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "sequence_file_test.csv";
    {
        // The inner scope closes the stream, so the bytes are on disk before the file is read.
        std::ofstream out(path, std::ios::binary);
        out << kHead << "1,2,3\n";
    }
    EXPECT_EQ(sequence::ReadSequenceFile(path).steps.size(), 1u);
    {
        // Appending keeps the header and step, so the file ends up larger than kMaxFileBytes by
        // their length.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << std::string(sequence::kMaxFileBytes, '#');
    }
    const auto large = sequence::ReadSequenceFile(path);
    ASSERT_TRUE(large.error);
    EXPECT_EQ(large.error->message, "the file is larger than 1 MiB");
    std::filesystem::remove(path);
    EXPECT_EQ(sequence::ReadSequenceFile(path).error->message, "the file cannot be read");
}

TEST(SequenceFile, ErrorCarriesLineAndColumnApart) {
    const auto file = ParseSequence(kHead + "1,2,3\n1,x,3\n");
    ASSERT_TRUE(file.error);
    EXPECT_EQ(file.error->line, 3);
    EXPECT_EQ(file.error->column, 2);
}

}  // namespace

/*
 * Checks the texts that describe a run to its user: the line for a finished step, the result
 * column of the table, the summary of a step's checks and the time left. The first three are
 * driven by tables of named cases, each building its input by hand and comparing the exact text.
 * No supply or session is involved.
 */
#include "sequence/run_texts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace std::chrono_literals;
using sequence::Outcome;
using sequence::StepResult;

// The number is left at 0.0 on purpose: the expected lines show "12.00" and the like, so they must
// come from the reading's text.
Reading FromSupply(const char* text) { return Reading{text, 0.0, true}; }

// Steps count from zero and rounds from one: step 2 of 12 is shown as "step 3/12", while round 2
// of 3 stays "round 2/3".
StepResult Result(std::size_t step, int round, Outcome outcome, std::optional<Reading> volts,
                  std::optional<Reading> amps, const char* detail = "") {
    StepResult r;
    r.step = step;
    r.round = round;
    r.outcome = outcome;
    r.voltage = std::move(volts);
    r.current = std::move(amps);
    r.detail = detail;
    return r;
}

struct LineCase {
    const char* name;
    StepResult result;
    std::size_t steps;
    int repeat;
    const char* line;     // for standard output
    const char* inTable;  // the window's result column
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages instead
// of the raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class StepLines : public testing::TestWithParam<LineCase> {};

TEST_P(StepLines, NameTheStepItsReadingsAndTheOutcome) {
    const LineCase& c = GetParam();
    EXPECT_EQ(sequence::StepLine(c.result, c.steps, c.repeat), c.line);
    EXPECT_EQ(sequence::ResultText(c.result), c.inTable);
}

// A zero that no supply sent, marked by the false flag. It must be left out of the line, unlike a
// true reading of zero.
const Reading kOfflineZero{"00.00", 0.0, false};

// The round is named only when the run repeats. In the table a pass shows its readings, while a
// fail shows just its reason, which already holds the reading that broke the bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepLines,
    testing::Values(LineCase{"Pass", Result(2, 1, Outcome::Pass, FromSupply("12.00"), FromSupply("0.480")), 12, 1,
                             "step 3/12 12.00 V 0.480 A pass", "pass 12.00 V 0.480 A"},
                    LineCase{"FailWithItsReading",
                             Result(0, 1, Outcome::Fail, FromSupply("13.00"), FromSupply("0.500"),
                                    "voltage 13.00 V above max_V 12.5"),
                             3, 1, "step 1/3 13.00 V 0.500 A fail: voltage 13.00 V above max_V 12.5",
                             "fail: voltage 13.00 V above max_V 12.5"},
                    LineCase{"NoReading", Result(4, 1, Outcome::Fail, std::nullopt, std::nullopt, "no reading"), 5, 1,
                             "step 5/5 fail: no reading", "fail: no reading"},
                    LineCase{"NotChecked", Result(0, 1, Outcome::NotChecked, FromSupply("05.00"), FromSupply("1.000")),
                             1, 1, "step 1/1 05.00 V 1.000 A not checked", "not checked"},
                    LineCase{"OfflineZerosAreNoReading", Result(1, 1, Outcome::NotChecked, kOfflineZero, kOfflineZero),
                             2, 1, "step 2/2 not checked", "not checked"},
                    LineCase{"RoundWithRepeats", Result(1, 2, Outcome::Pass, FromSupply("05.00"), FromSupply("0.100")),
                             2, 3, "step 2/2 round 2/3 05.00 V 0.100 A pass", "pass 05.00 V 0.100 A"}));

struct ChecksCase {
    const char* name;
    sequence::Bounds volts;
    sequence::Bounds amps;
    sequence::OnFail onFail;
    const char* text;
};

void PrintTo(const ChecksCase& c, std::ostream* os) { *os << c.name; }

class Checks : public testing::TestWithParam<ChecksCase> {};

TEST_P(Checks, ShowTheBoundsThatAreSet) {
    const ChecksCase& c = GetParam();
    sequence::Step step;
    step.voltageCheck = c.volts;
    step.currentCheck = c.amps;
    step.onFail = c.onFail;
    EXPECT_EQ(sequence::ChecksText(step), c.text);
}

constexpr auto kStop = sequence::OnFail::Stop;
constexpr auto kContinue = sequence::OnFail::Continue;

// Bounds are given as minimum, then maximum, and a missing end drops its side of the text. "On
// fail continue" is added only where there is a check: the case None also continues, yet its text
// is empty.
INSTANTIATE_TEST_SUITE_P(Cases, Checks,
                         testing::Values(ChecksCase{"None", {}, {}, kContinue, ""},
                                         ChecksCase{"BothEnds", {11.5, 12.5}, {}, kStop, "11.5 ≤ V ≤ 12.5"},
                                         ChecksCase{"MinOnly", {11.5, std::nullopt}, {}, kStop, "11.5 ≤ V"},
                                         ChecksCase{"CurrentMaxOnly", {}, {std::nullopt, 0.48}, kStop, "A ≤ 0.48"},
                                         ChecksCase{"BothAndContinue",
                                                    {12, 13},
                                                    {0.1, 0.5},
                                                    kContinue,
                                                    "12 ≤ V ≤ 13, 0.1 ≤ A ≤ 0.5, on fail continue"}));

// Rounding up keeps the text above zero until the time is really over: 1 ms shows 0:00:01. Hours
// do not wrap into days, so 26 h 3 min is 26:03:00, and a negative duration shows as zero.
TEST(DurationText, WholeSecondsRoundedUpInHoursMinutesSeconds) {
    const std::pair<std::chrono::steady_clock::duration, const char*> cases[] = {
        {0s, "0:00:00"},    {1ms, "0:00:01"},         {42s, "0:00:42"}, {3599s, "0:59:59"},
        {3600s, "1:00:00"}, {26h + 3min, "26:03:00"}, {-5s, "0:00:00"},
    };
    for (const auto& [duration, text] : cases) EXPECT_EQ(sequence::DurationText(duration), text) << text;
}

}  // namespace

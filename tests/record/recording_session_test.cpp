// A recording of the session's readings: a row for each cycle the supply
// answered and for the offline display, and an empty cell for whatever the
// supply has not said whole since it last answered again.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/scratch_dir.h"
#include "fakes/session_fixture.h"
#include "record/recording.h"

namespace {

const char* const kFull = "V12.00\r\nA0.480\r\nW005.8\r\nU15\r\nI1.00\r\nP060\r\nF100010\r\nB 05\r\nD 10\r\n";
const char* const kFullRow = ",12.00,0.480,005.8,15,1.00,060, 05, 10,1,0,0,1,0,1";

struct Step {
    enum Kind { kAnswer, kSilent, kOffline, kReopened } kind;
    const char* text = "";
};
Step Answer(const char* text) { return {Step::kAnswer, text}; }
constexpr Step kSilent{Step::kSilent};
constexpr Step kOffline{Step::kOffline};
constexpr Step kReopened{Step::kReopened};

struct SessionRowsCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> rows;  // each from the comma after the time on
};
void PrintTo(const SessionRowsCase& c, std::ostream* os) { *os << c.name; }

class SessionRows : public testing::TestWithParam<SessionRowsCase>, public SessionFixture {
protected:
    // The rows written, without the header and the times.
    std::vector<std::string> Rows() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> rows;
        std::string line;
        while (std::getline(text, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            rows.push_back(line.substr(line.find(',')));
        }
        if (!rows.empty()) rows.erase(rows.begin());
        return rows;
    }

    ScratchDir dir_;
    std::string path_ = dir_ / "r.csv";
};

TEST_P(SessionRows, HoldOnlyWhatTheSupplySaidWhole) {
    Recording recording{[](const std::string& target) { FAIL() << target; }};
    ASSERT_TRUE(recording.Start(path_));
    session.AddReadingsObserver([&](const Readings& r) { recording.Observe(r); });
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
            case Step::kAnswer: SessionFixture::Answer(step.text); break;
            case Step::kSilent: Silent(); break;
            case Step::kOffline: Offline(); break;
            case Step::kReopened: session.Reopened(); break;
        }
    }
    recording.Stop();
    EXPECT_EQ(Rows(), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Session, SessionRows,
    testing::Values(
        SessionRowsCase{"ASilentCycleWritesNoRow", {Answer(kFull), kSilent, Answer(kFull)}, {kFullRow, kFullRow}},
        SessionRowsCase{"AFieldCutShortIsNoReading",
                        {Answer(kFull), Answer("V12.10\r\nI1.")},
                        {kFullRow, ",12.10,0.480,005.8,15,,060, 05, 10,1,0,0,1,0,1"}},
        SessionRowsCase{"AStatusCutShortLeavesTheLastWholeOne", {Answer(kFull), Answer("F01")}, {kFullRow, kFullRow}},
        SessionRowsCase{"NoStatusYetLeavesTheFlagsEmpty", {Answer("V12.00\r\n")}, {",12.00,,,,,,,,,,,,,1"}},
        SessionRowsCase{
            "TheOfflineDisplayIsARowWithNothingButOnline", {Answer(kFull), kOffline}, {kFullRow, ",,,,,,,,,,,,,,0"}},
        SessionRowsCase{"BackFromOfflineTheFlagsWaitForAStatus",
                        {Answer(kFull), kOffline, Answer("V12.10\r\n"), Answer("F100010\r\n")},
                        {kFullRow, ",,,,,,,,,,,,,,0", ",12.10,,,,,,,,,,,,,1", ",12.10,,,,,,,,1,0,0,1,0,1"}},
        SessionRowsCase{"AfterAReopenNothingFromTheOldPortCounts",
                        {Answer(kFull), kReopened, Answer("V12.10\r\n")},
                        {kFullRow, ",12.10,,,,,,,,,,,,,1"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

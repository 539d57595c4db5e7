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

// A whole answer of the supply, one value to a line, each ended by CR LF. A line without its end
// is what the cut-short cases below use.
const char* const kFull = "V12.00\r\nA0.480\r\nW005.8\r\nU15\r\nI1.00\r\nP060\r\nF100010\r\nB 05\r\nD 10\r\n";
const char* const kFullRow = ",12.00,0.480,005.8,15,1.00,060, 05, 10,1,0,0,1,0,1";

struct SessionRowsCase {
    const char* name;
    std::vector<SessionStep> steps;
    std::vector<std::string> rows;  // each from the comma after the time on
};
void PrintTo(const SessionRowsCase& c, std::ostream* os) { *os << c.name; }

// The session and Play come from SessionFixture, the parameter from the test framework, so each
// case runs on a session of its own.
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
            // Cuts off the time, which differs from run to run, and keeps the comma. Each line
            // needs a comma, since substr throws when find has found none; the header and the rows
            // always have one.
            rows.push_back(line.substr(line.find(',')));
        }
        // The first line is the header. The check keeps an empty or absent file from erasing in an
        // empty vector.
        if (!rows.empty()) rows.erase(rows.begin());
        return rows;
    }

    // Must stay above path_, which is built from it.
    ScratchDir dir_;
    std::string path_ = dir_ / "r.csv";
};

TEST_P(SessionRows, HoldOnlyWhatTheSupplySaidWhole) {
    // The callback is for a target that can no longer be written, which no case here expects, so a
    // call fails the test and names the target.
    Recording recording{[](const std::string& target) { FAIL() << target; }};
    ASSERT_TRUE(recording.Start(path_));
    // Attached after Start and before the steps, so no snapshot is missed. The observer refers to
    // the local recording, so no step may be played once the test body has ended.
    session.AddReadingsObserver([&](const Readings& r) { recording.Observe(r); });
    Play(GetParam().steps);
    recording.Stop();
    EXPECT_EQ(Rows(), GetParam().rows);
}

// In AFieldCutShortIsNoReading the second answer brings a whole voltage and "I1." without its line
// end: the voltage becomes 12.10, the current limit turns empty, and the values not sent again
// keep their last reading. A cut status differs, leaving the earlier flags in place. Going offline
// or reopening the port drops all earlier values, so the next row holds only what has arrived
// since, and the flags return with the next whole F line.
INSTANTIATE_TEST_SUITE_P(
    Session, SessionRows,
    testing::Values(
        SessionRowsCase{
            "ASilentCycleWritesNoRow", {Answering(kFull), kSilentCycle, Answering(kFull)}, {kFullRow, kFullRow}},
        SessionRowsCase{"AFieldCutShortIsNoReading",
                        {Answering(kFull), Answering("V12.10\r\nI1.")},
                        {kFullRow, ",12.10,0.480,005.8,15,,060, 05, 10,1,0,0,1,0,1"}},
        SessionRowsCase{
            "AStatusCutShortLeavesTheLastWholeOne", {Answering(kFull), Answering("F01")}, {kFullRow, kFullRow}},
        SessionRowsCase{"NoStatusYetLeavesTheFlagsEmpty", {Answering("V12.00\r\n")}, {",12.00,,,,,,,,,,,,,1"}},
        SessionRowsCase{"TheOfflineDisplayIsARowWithNothingButOnline",
                        {Answering(kFull), kGoneOffline},
                        {kFullRow, ",,,,,,,,,,,,,,0"}},
        SessionRowsCase{"BackFromOfflineTheFlagsWaitForAStatus",
                        {Answering(kFull), kGoneOffline, Answering("V12.10\r\n"), Answering("F100010\r\n")},
                        {kFullRow, ",,,,,,,,,,,,,,0", ",12.10,,,,,,,,,,,,,1", ",12.10,,,,,,,,1,0,0,1,0,1"}},
        SessionRowsCase{"AfterAReopenNothingFromTheOldPortCounts",
                        {Answering(kFull), kPortReopened, Answering("V12.10\r\n")},
                        {kFullRow, ",12.10,,,,,,,,,,,,,1"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

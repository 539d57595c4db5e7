/*
 * Drives a run on the scripted supply through a failed check, a typed setpoint and a stop, then
 * compares the whole CSV report as text. The report is taken twice from the same run: while the
 * output is still to be switched off, and after readings have shown it off.
 */
#include "sequence/run_report.h"

#include <gtest/gtest.h>

#include "csv/local_time.h"

#include "run_fixture.h"

namespace sequence_test {
namespace {

class ReportTest : public testing::Test, public RunHarness {};

TEST_F(ReportTest, RowsForStepsTypedSetpointsTheRecordingAndTheEnd) {
    Step checked = MakeStep(1, 12, 1.5);
    checked.voltageCheck.max = 12.5;
    checked.onFail = sequence::OnFail::Continue;
    checked.line = 3;
    Step plain = MakeStep(1, 5, 0.5);
    plain.power = 100;
    plain.line = 4;
    Begin({checked, plain});
    supply.volts = 13;
    Cycle();
    Flush();
    run->NoteTypedSetpoint("SV 01.00");
    Poll(2s);
    run->Stop(sequence::StopReason::Requested);
    Flush();
    // The start is handed in, and the expected row formats it with the same function, so the local
    // time zone does not matter.
    const auto started = std::chrono::system_clock::from_time_t(1798030987) + 125ms;
    EXPECT_EQ(sequence::ReportCsv(*run, started, "rec, \"1\".csv"),
              "round,step,file_line,voltage_V,current_A,power_W,result,reading_V,reading_A,detail\r\n"
              ",,,,,,started,,," +
                  IsoLocalTime(started) +
                  "\r\n"
                  ",,,,,,recording,,,\"rec, \"\"1\"\".csv\"\r\n"
                  "1,1,,,,,typed setpoint,,,SV 01.00\r\n"
                  "1,1,3,12,1.5,,fail,13.00,0.500,voltage 13.00 V above max_V 12.5\r\n"
                  ",,,,,,end,,,\"stopped, waiting to switch the output off\"\r\n");
    supply.output = false;
    Poll(2s);
    const std::string report = sequence::ReportCsv(*run, started);
    // Searching back from size - 3 skips the line break that ends the report, so the one found
    // stands before the last row.
    EXPECT_EQ(report.substr(report.rfind("\r\n", report.size() - 3) + 2), ",,,,,,end,,,stopped\r\n");
    EXPECT_EQ(report.find("recording"), std::string::npos);
}

}  // namespace
}  // namespace sequence_test

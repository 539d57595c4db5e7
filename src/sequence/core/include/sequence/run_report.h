// A run's results as CSV (RFC 4180, CR LF): when it started, one row per
// step done, the setpoints typed meanwhile where they came, the recording's
// file when there is one, and how the run ended.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "sequence/sequence_run.h"

namespace sequence {

inline constexpr const char* kReportHeader =
    "round,step,file_line,voltage_V,current_A,power_W,result,reading_V,reading_A,detail";

// started: when the run was started, by the wall clock. recordingFile: the
// recording's file name, empty when none goes on.
std::string ReportCsv(const SequenceRun& run, std::chrono::system_clock::time_point started,
                      std::string_view recordingFile = {});

}  // namespace sequence

// A run's results as CSV (RFC 4180, CR LF): one row per step done, the
// setpoints typed meanwhile where they came, the recording's file when there
// is one, and how the run ended.
#pragma once

#include <string>
#include <string_view>

#include "sequence/sequence_run.h"

namespace sequence {

inline constexpr const char* kReportHeader =
    "round,step,file_line,voltage_V,current_A,power_W,result,reading_V,reading_A,detail";

// recordingFile: the recording's file name, empty when none goes on.
std::string ReportCsv(const SequenceRun& run, std::string_view recordingFile = {});

}  // namespace sequence

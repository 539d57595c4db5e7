// Wall-clock times as the local clock reads them, for the recording's rows
// and the sequence report.
#pragma once

#include <chrono>
#include <string>

// ISO 8601 with milliseconds and the offset from UTC: 2026-12-22T14:03:07.125+01:00.
std::string IsoLocalTime(std::chrono::system_clock::time_point time);

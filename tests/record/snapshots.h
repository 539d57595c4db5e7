// Snapshots as the panel hands them out, for the recording's tests.
#pragma once

#include <chrono>

#include "panel/panel_snapshot.h"

inline std::chrono::system_clock::time_point UtcTime(std::chrono::year_month_day date, std::chrono::milliseconds ms) {
    return std::chrono::sys_days{date} + ms;
}

// A full cycle from a supply in remote with its output on.
inline PanelSnapshot FullCycle(std::chrono::system_clock::time_point time = std::chrono::system_clock::now()) {
    PanelSnapshot s;
    s.time = time;
    s.readings = {"12.00", "0.480", "005.8", "15", "1.00", "060", " 05", " 10"};
    s.outputOn = true;
    s.remote = true;
    s.online = true;
    return s;
}

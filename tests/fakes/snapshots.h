// Snapshots as the panel hands them out, for the tests of the tools that take them.
#pragma once

#include <chrono>
#include <string>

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

// A full cycle showing `volts` as the output voltage, or the offline display.
inline PanelSnapshot Shown(std::chrono::system_clock::time_point time, const std::string& volts, bool online = true) {
    PanelSnapshot s = FullCycle(time);
    s.readings[PanelSnapshot::kVoltage] = volts;
    s.online = online;
    return s;
}

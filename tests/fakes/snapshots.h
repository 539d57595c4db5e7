// Snapshots as the panel hands them out, for the tests of the tools that take them.
#pragma once

#include <array>
#include <chrono>
#include <string>

#include "readings/panel_snapshot.h"
#include "readings/readings_from_cycle.h"

inline std::chrono::system_clock::time_point UtcTime(std::chrono::year_month_day date, std::chrono::milliseconds ms) {
    return std::chrono::sys_days{date} + ms;
}

// Every reading shown with these texts, sent by the supply or not.
inline void SetTexts(PanelSnapshot& s, const std::array<std::string, kReadingCount>& texts, bool fromSupply) {
    for (std::size_t r = 0; r < kReadingCount; ++r) s.values[r] = ReadingOfText(texts[r], fromSupply);
}

// The readings' texts, in table order.
inline std::array<std::string, kReadingCount> Texts(const PanelSnapshot& s) {
    std::array<std::string, kReadingCount> texts;
    for (std::size_t r = 0; r < kReadingCount; ++r) texts[r] = s.values[r].text;
    return texts;
}

// A full cycle from a supply in remote with its output on.
inline PanelSnapshot FullCycle(std::chrono::system_clock::time_point time = std::chrono::system_clock::now()) {
    PanelSnapshot s;
    s.time = time;
    SetTexts(s, {"12.00", "0.480", "005.8", "15", "1.00", "060", " 05", " 10"}, true);
    decode::Status status;
    status.output = true;
    status.remote = true;
    s.status = status;
    s.online = true;
    return s;
}

// A full cycle showing `volts` as the output voltage, or the offline display.
inline PanelSnapshot Shown(std::chrono::system_clock::time_point time, const std::string& volts, bool online = true) {
    PanelSnapshot s = FullCycle(time);
    s.values[kVoltage] = ReadingOfText(volts, online);
    s.online = online;
    return s;
}

// The status the lamps showed; all off before the first and while offline.
inline decode::Status StatusOf(const PanelSnapshot& s) { return s.status.value_or(decode::Status{}); }

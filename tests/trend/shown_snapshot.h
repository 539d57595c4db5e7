// A snapshot of the panel showing `volts` and fixed other readings.
#pragma once

#include <chrono>

#include "panel/panel_snapshot.h"

inline PanelSnapshot Shown(std::chrono::system_clock::time_point time, const char* volts, bool online = true) {
    PanelSnapshot s;
    s.time = time;
    s.readings = {volts, "0.480", "005.8", "15", "1.00", "060", " 05", " 10"};
    s.online = online;
    return s;
}

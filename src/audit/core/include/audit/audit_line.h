// One line of the audit trail: a change asked of the supply, with what became
// of it and the readings from before it, as one JSON object. Plain C++.
#pragma once

#include <chrono>
#include <string>

#include "readings/readings.h"
#include "supply/supply_session.h"

namespace audit {

// {"time":"2026-12-22T14:03:07.125+01:00","origin":"key I/O","text":"KO",
//  "outcome":"sent","reason":null,"before":{"voltage_V":12.0,...}} and LF.
// The time is local, with milliseconds and the offset from UTC; the outcome is
// "sent", "refused" or "failed", the reason null for "sent"; a reading the
// supply has not sent since it last answered is null. Text that is no UTF-8
// has its stray bytes replaced (U+FFFD), so the line stays JSON.
std::string AuditLine(std::chrono::system_clock::time_point time, const supply::Change& change, const Readings& before);

}  // namespace audit

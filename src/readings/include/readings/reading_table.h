// Each reading named once: its reply field, the control that shows it, its
// column in a recording, its unit, whether the trend plots it, and what the
// offline display draws on it.
#pragma once

#include <array>

#include "readings/readings.h"
#include "resources/panel_1001.h"

// clang-format off
inline constexpr std::array<ReadingSpec, kReadingCount> kReadings = {{
    {protocol::kV, kIdVoltage,      "voltage_V",        "V", true,  "00.00"},
    {protocol::kA, kIdCurrent,      "current_A",        "A", true,  "0.000"},
    {protocol::kW, kIdPower,        "power_W",          "W", true,  "000.0"},
    {protocol::kU, kIdVoltageLimit, "voltage_limit_V",  "V", true,  "00"},
    {protocol::kI, kIdCurrentLimit, "current_limit_A",  "A", true,  "0.00"},
    {protocol::kP, kIdPowerLimit,   "power_limit_W",    "W", false, "000"},
    {protocol::kB, kIdMarginPlus,   "margin_plus_pct",  "%", false, nullptr},
    {protocol::kD, kIdMarginMinus,  "margin_minus_pct", "%", false, nullptr},
}};
// clang-format on

// The reading a reply field fills. A lower-case limit tag carries the same
// limit as its capital.
constexpr ReadingId ReadingOfField(protocol::FieldIndex field) {
    char tag = protocol::kFields[field].tag;
    if (tag >= 'a' && tag <= 'z') tag = static_cast<char>(tag - 'a' + 'A');
    for (std::size_t r = 0; r < kReadingCount; ++r)
        if (protocol::kFields[kReadings[r].field].tag == tag) return static_cast<ReadingId>(r);
    return kReadingCount;
}

static_assert(
    [] {
        for (std::size_t f = 0; f < protocol::kFieldCount; ++f)
            if (ReadingOfField(static_cast<protocol::FieldIndex>(f)) == kReadingCount) return false;
        return true;
    }(),
    "every reply field fills a reading");

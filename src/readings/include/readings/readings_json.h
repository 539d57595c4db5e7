// The readings model as JSON, as MQTT publishes it and the web serves it: a
// value only where the supply sent it, null elsewhere; the lamps as booleans,
// null without a status; whether the supply answers; the cycle's time in UTC.
// Plain C++.
#pragma once

#include <array>
#include <chrono>
#include <string>

#include "protocol/decode.h"
#include "readings/readings.h"

// Each reading's key in the state, in ReadingId order.
inline constexpr std::array<const char*, kReadingCount> kReadingKeys = {
    "voltage", "current", "power", "voltage_limit", "current_limit", "power_limit", "margin_plus", "margin_minus"};

struct LampKey {
    const char* key;
    bool decode::Status::*flag;
};
inline constexpr std::array<LampKey, 5> kLampKeys = {{{"output", &decode::Status::output},
                                                      {"overtemp", &decode::Status::overtemp},
                                                      {"fine", &decode::Status::fine},
                                                      {"remote", &decode::Status::remote},
                                                      {"locked", &decode::Status::locked}}};

std::string ReadingsJson(const Readings& readings);
// 2026-12-25T19:30:00.125Z
std::string UtcText(std::chrono::system_clock::time_point time);

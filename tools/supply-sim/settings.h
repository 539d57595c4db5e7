// What the simulated supply keeps in its memory: the set output voltage, the
// three limits and the two margins, with the ranges it accepts for them.
#pragma once

#include <cstddef>

#include "protocol/protocol.h"

namespace sim {

// Hundredths keep the encoder's small steps exact.
struct Settings {
    int setCentivolts = 1200;
    int limitVolts = 15;
    int limitCentiamps = 100;
    int limitWatts = 60;
    int marginPlus = 5;
    int marginMinus = 5;
    bool operator==(const Settings&) const = default;
};

inline constexpr int kMaxSetCentivolts = static_cast<int>(protocol::kMaxOutputVoltage * 100);
inline constexpr int kMaxLimitVolts = static_cast<int>(protocol::kMaxVoltageLimit);
inline constexpr int kMaxLimitCentiamps = static_cast<int>(protocol::kMaxCurrentLimit * 100);
inline constexpr int kMaxLimitWatts = static_cast<int>(protocol::kMaxPowerLimit);

// A margin is as large as its reply field holds: 999 for three characters.
constexpr int LargestOfWidth(std::size_t width) { return width == 0 ? 0 : 10 * LargestOfWidth(width - 1) + 9; }
inline constexpr int kMaxMargin = LargestOfWidth(protocol::kFields[protocol::kB].width);

// Every value within its range; the set voltage also within the voltage limit.
Settings Clamped(Settings settings);

}  // namespace sim

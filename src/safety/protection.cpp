/*
 * Compares readings with the enabled levels and holds what was exceeded until Clear.
 */
#include "safety/protection.h"

namespace safety {
namespace {

// Strictly above: a reading equal to the level does not trip.
bool Above(const ProtectionLevel& level, std::optional<double> value) {
    return level.enabled && value && *value > level.level;
}

}  // namespace

Protection::Protection(double voltageLevel, double currentLevel)
    : voltage_{voltageLevel, false}, current_{currentLevel, false} {}

bool Protection::Observe(std::optional<double> volts, std::optional<double> amps) {
    if (Tripped()) return false;
    // One call can set both bits: 1 | 2 gives 3.
    tripped_ = static_cast<std::uint8_t>((Above(voltage_, volts) ? kTripVoltage : kTripNone) |
                                         (Above(current_, amps) ? kTripCurrent : kTripNone));
    return Tripped();
}

}  // namespace safety

// Protection on the readings: a measured voltage or current above its level,
// where that level is enabled, trips it; tripped, the output stays off until
// it is cleared. It acts on what the poll reads, so a display period late at
// worst, and stands beside the supply's own protection, not for it. Plain C++.
#pragma once

#include <cstdint>
#include <optional>

namespace safety {

// What tripped it.
enum TripBits : std::uint8_t { kTripNone = 0, kTripVoltage = 1, kTripCurrent = 2 };

struct ProtectionLevel {
    double level = 0;
    bool enabled = false;
};

class Protection {
public:
    Protection(double voltageLevel, double currentLevel);

    ProtectionLevel& Voltage() { return voltage_; }
    ProtectionLevel& Current() { return current_; }
    const ProtectionLevel& Voltage() const { return voltage_; }
    const ProtectionLevel& Current() const { return current_; }

    // A reading from the supply (none: not in this cycle); true when this one
    // trips it, once until it is cleared.
    bool Observe(std::optional<double> volts, std::optional<double> amps);
    bool Tripped() const { return tripped_ != kTripNone; }
    // Which levels were passed when it tripped.
    std::uint8_t TrippedBy() const { return tripped_; }
    void Clear() { tripped_ = kTripNone; }

private:
    ProtectionLevel voltage_;
    ProtectionLevel current_;
    std::uint8_t tripped_ = kTripNone;
};

}  // namespace safety

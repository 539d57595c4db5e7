#include "metrics/metrics_state.h"

#include <algorithm>

namespace {

// The supply's own output power, when this cycle carries it.
std::optional<double> SuppliedPower(const Readings& readings) {
    const Reading& power = readings[kPower];
    if (!power.fromSupply || !power.value) return std::nullopt;
    // A counter never goes down, whatever a garbled field says.
    return std::max(*power.value, 0.0);
}

}  // namespace

void MetricsState::Feed(const Readings& readings, Clock::time_point now) {
    last_ = readings;
    // Only a cycle with replies is decoded; the offline display is not.
    if (!readings.online) {
        lastPower_.reset();
        return;
    }
    ++pollCycles_;
    // A silent cycle between the two: the power in it is not known.
    if (lastCycle_ && readings.cycle != *lastCycle_ + 1) lastPower_.reset();
    lastCycle_ = readings.cycle;
    const std::optional<double> power = SuppliedPower(readings);
    // Trapezoids between two decoded cycles in a row that both carry the
    // power: an offline stretch, or a cycle without it, adds nothing.
    if (lastPower_ && power && now > *lastDecoded_) {
        const double seconds = std::chrono::duration<double>(now - *lastDecoded_).count();
        energyJoules_ += (*lastPower_ + *power) / 2 * seconds;
    }
    lastDecoded_ = now;
    lastPower_ = power;
}

MetricsSnapshot MetricsState::Snapshot(Clock::time_point now) const {
    MetricsSnapshot snapshot;
    snapshot.readings = last_;
    if (lastDecoded_) {
        snapshot.ageSeconds = std::max(std::chrono::duration<double>(now - *lastDecoded_).count(), 0.0);
    }
    snapshot.energyJoules = energyJoules_;
    snapshot.pollCycles = pollCycles_;
    snapshot.reconnects = reconnects_;
    snapshot.txErrors = txErrors_;
    return snapshot;
}

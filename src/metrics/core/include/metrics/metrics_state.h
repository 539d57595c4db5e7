// What the metrics endpoint reports beyond the last readings: the counters and
// the energy, accumulated from every cycle the panel publishes. Plain C++.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "readings/readings.h"

// One scrape's worth of values, taken at one moment.
struct MetricsSnapshot {
    Readings readings;                 // the last published
    std::optional<double> ageSeconds;  // since the last decoded cycle; none before the first
    double energyJoules = 0;           // output power integrated while online
    std::uint64_t pollCycles = 0;      // decoded cycles
    std::uint64_t reconnects = 0;
    std::uint64_t txErrors = 0;
};

class MetricsState {
public:
    using Clock = std::chrono::steady_clock;

    // Each published cycle, with when it came on a clock that does not jump:
    // the readings' own wall-clock time may.
    void Feed(const Readings& readings, Clock::time_point now);
    void CountReconnect() { ++reconnects_; }
    void CountTxError() { ++txErrors_; }

    MetricsSnapshot Snapshot(Clock::time_point now) const;

private:
    Readings last_;
    std::optional<Clock::time_point> lastDecoded_;
    // The power at the last decoded cycle, when the supply sent one and no
    // offline display has come since: where the next interval starts.
    std::optional<double> lastPower_;
    std::optional<std::uint64_t> lastCycle_;
    double energyJoules_ = 0;
    std::uint64_t pollCycles_ = 0;
    std::uint64_t reconnects_ = 0;
    std::uint64_t txErrors_ = 0;
};

// A change of the output voltage at a limited rate: one setpoint at a time on
// the wire's 0.01 V, none further from the one before than the rate allows
// for the time between them, the last one the target exactly. Plain C++.
#pragma once

#include <cstdint>
#include <optional>

namespace safety {

// The rates a ramp takes, in V/s; none (INF) changes the voltage at once.
inline constexpr double kMinSlew = 0.01;
inline constexpr double kMaxSlew = 1000.0;

class Ramp {
public:
    // From the voltage the output is at (or is asked to be) at startMs.
    Ramp(double from, double target, double voltsPerSecond, std::uint32_t startMs);

    // The next setpoint at nowMs; none while the rate allows no step of the
    // wire's yet, or once the target has been given.
    std::optional<double> Next(std::uint32_t nowMs);
    // The target has been given.
    bool Done() const { return done_; }
    // The last setpoint given, or where the ramp began.
    double Last() const { return last_; }

private:
    double last_;
    double target_;
    double rate_;
    std::uint32_t lastMs_;
    bool done_ = false;
};

}  // namespace safety

#include "safety/ramp.h"

#include <cmath>

namespace safety {
namespace {

constexpr double kWireSteps = 100.0;  // 0.01 V
// What a double's rounding leaves of a whole number of wire steps.
constexpr double kSlack = 1e-6;

}  // namespace

Ramp::Ramp(double from, double target, double voltsPerSecond, std::uint32_t startMs)
    : last_(from), target_(target), rate_(voltsPerSecond), lastMs_(startMs) {}

std::optional<double> Ramp::Next(std::uint32_t nowMs) {
    if (done_) return std::nullopt;
    // Unsigned: a clock that wraps still gives the time between.
    const double allowed = rate_ * static_cast<std::uint32_t>(nowMs - lastMs_) / 1000.0;
    const double left = target_ - last_;
    double next = target_;
    if (std::abs(left) > allowed) {
        // Rounded towards where it came from, so that no step is longer than allowed.
        const double reach = std::floor(allowed * kWireSteps + kSlack) / kWireSteps;
        if (reach <= 0) return std::nullopt;
        const double end = (last_ + std::copysign(reach, left)) * kWireSteps;
        next = (left > 0 ? std::floor(end + kSlack) : std::ceil(end - kSlack)) / kWireSteps;
        if (next == last_) return std::nullopt;
    }
    done_ = next == target_;
    last_ = next;
    lastMs_ = nowMs;
    return next;
}

}  // namespace safety

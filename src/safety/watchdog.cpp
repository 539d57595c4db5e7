#include "safety/watchdog.h"

namespace safety {

void Watchdog::SetEnabled(bool on, std::uint32_t nowMs) {
    if (on && !enabled_) lastMs_ = nowMs;
    enabled_ = on;
}

void Watchdog::Feed(std::uint32_t nowMs, bool controls) {
    if (orphaned_ && !controls) return;
    orphaned_ = false;
    lastMs_ = nowMs;
    fired_ = false;
}

void Watchdog::ControllerLeft(std::uint32_t nowMs) {
    orphaned_ = true;
    lastMs_ = nowMs;
}

bool Watchdog::Due(bool outputOn, std::uint32_t nowMs) {
    // The stretch counts from the output's going on, not from before it;
    // with it off, a controller that left has nothing more to leave on.
    if (!enabled_ || !outputOn) {
        lastMs_ = nowMs;
        orphaned_ = false;
        return false;
    }
    const auto silent = std::chrono::milliseconds(static_cast<std::uint32_t>(nowMs - lastMs_));
    if (silent < delay_) return false;
    lastMs_ = nowMs;
    fired_ = true;
    return true;
}

}  // namespace safety

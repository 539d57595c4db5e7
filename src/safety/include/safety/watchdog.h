// The watchdog on the network clients: while it is on and the output is on,
// a stretch of its delay without a line from any of them means their
// controller has died, and the output is to go off. Plain C++; the time is
// the supply link's clock in milliseconds.
#pragma once

#include <chrono>
#include <cstdint>

namespace safety {

inline constexpr std::chrono::seconds kMinWatchdogDelay{1};
inline constexpr std::chrono::seconds kMaxWatchdogDelay{3600};
inline constexpr std::chrono::seconds kDefaultWatchdogDelay{10};

class Watchdog {
public:
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on, std::uint32_t nowMs);
    std::chrono::seconds Delay() const { return delay_; }
    // Within kMinWatchdogDelay to kMaxWatchdogDelay.
    void SetDelay(std::chrono::seconds delay) { delay_ = delay; }

    // A line from a network client (controls: one that holds the lock): the
    // stretch begins anew. After the lock's holder has left, only a client
    // that holds the lock again feeds it.
    void Feed(std::uint32_t nowMs, bool controls);
    // The lock's holder disconnected: the stretch begins now.
    void ControllerLeft(std::uint32_t nowMs);
    // Told at every tick whether the output is expected on; true once when
    // a whole delay has passed with it on and nobody heard.
    bool Due(bool outputOn, std::uint32_t nowMs);
    // It switched the output off and no client has been heard since.
    bool Fired() const { return fired_; }
    void Clear() { fired_ = false; }

private:
    bool enabled_ = false;
    std::chrono::seconds delay_ = kDefaultWatchdogDelay;
    std::uint32_t lastMs_ = 0;
    bool fired_ = false;
    bool orphaned_ = false;
};

}  // namespace safety

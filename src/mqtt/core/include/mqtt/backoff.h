// How long the panel waits before it tries the broker again: a second at
// first, twice as long after each failure, never more than a minute.
#pragma once

#include <algorithm>
#include <chrono>

namespace mqtt {

inline constexpr std::chrono::seconds kFirstRetry{1};
inline constexpr std::chrono::seconds kLastRetry{60};

constexpr std::chrono::seconds NextRetry(std::chrono::seconds previous) {
    return std::clamp(previous * 2, kFirstRetry, kLastRetry);
}

}  // namespace mqtt

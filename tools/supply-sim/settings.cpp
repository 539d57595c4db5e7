/*
 * Forces settings into their ranges.
 */
#include "settings.h"

#include <algorithm>

namespace sim {

Settings Clamped(Settings s) {
    s.limitVolts = std::clamp(s.limitVolts, 0, kMaxLimitVolts);
    s.limitCentiamps = std::clamp(s.limitCentiamps, 0, kMaxLimitCentiamps);
    s.limitWatts = std::clamp(s.limitWatts, 0, kMaxLimitWatts);
    s.marginPlus = std::clamp(s.marginPlus, 0, kMaxMargin);
    s.marginMinus = std::clamp(s.marginMinus, 0, kMaxMargin);
    // Comes after the voltage limit is clamped, as it depends on it: a limit of 15 cuts 2000
    // centivolts to 1500.
    s.setCentivolts = std::clamp(s.setCentivolts, 0, std::min(kMaxSetCentivolts, s.limitVolts * 100));
    return s;
}

}  // namespace sim

// What the panel shows after a cycle, handed to observers beside it (recording,
// the trend). Plain data, so they can be built and tested without a window.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

struct PanelSnapshot {
    enum Reading : std::size_t {
        kVoltage,
        kCurrent,
        kPower,
        kVoltageLimit,
        kCurrentLimit,
        kPowerLimit,
        kMarginPlus,
        kMarginMinus,
        kReadingCount
    };

    std::chrono::system_clock::time_point time;
    // The texts on the displays and readouts, as drawn; empty until first drawn.
    std::array<std::string, kReadingCount> readings;
    // The last status the lamps showed; all off before the first and while offline.
    bool outputOn = false;
    bool overtemp = false;
    bool fine = false;
    bool remote = false;
    bool locked = false;
    // A reply has come since the start or since the offline display.
    bool online = false;
};

using PanelObserver = std::function<void(const PanelSnapshot&)>;

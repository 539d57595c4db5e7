// The bench's maxima: no setpoint above them goes to the supply, whoever asks.
// Each unset one leaves the supply's own range. Plain C++.
#pragma once

#include <optional>
#include <string>

#include "protocol/setpoint.h"

namespace safety {

struct Maxima {
    std::optional<double> voltage;  // the output voltage and the voltage limit, V
    std::optional<double> current;  // the current limit, A
    std::optional<double> power;    // the power limit, W
    bool operator==(const Maxima&) const = default;
};

// The bench maximum for a setpoint of this kind; none when it has none.
std::optional<double> MaximumFor(const Maxima& maxima, setpoint::Kind kind);

// Why the value may not go ("above the bench maximum of 12 V"); none when it may.
std::optional<std::string> AboveMaximum(const Maxima& maxima, setpoint::Kind kind, double value);

}  // namespace safety

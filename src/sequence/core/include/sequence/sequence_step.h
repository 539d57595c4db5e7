// One step of a test sequence: what goes out, how long it lasts, what is checked.
#pragma once

#include <optional>

namespace sequence {

enum class OnFail { Stop, Continue };

// A closed range; an unset end is not checked.
struct Bounds {
    std::optional<double> min;
    std::optional<double> max;

    bool IsSet() const { return min.has_value() || max.has_value(); }
    bool Holds(double value) const { return (!min || value >= *min) && (!max || value <= *max); }
};

struct Step {
    double dwellSeconds = 0;
    double voltage = 0;        // output voltage, V
    double current = 0;        // current limit, A
    std::optional<int> power;  // power limit, whole W; not sent when unset
    Bounds voltageCheck;       // on the measured output voltage
    Bounds currentCheck;       // on the measured output current
    OnFail onFail = OnFail::Stop;
    int line = 0;  // the file line the step was read from

    bool IsChecked() const { return voltageCheck.IsSet() || currentCheck.IsSet(); }
};

}  // namespace sequence

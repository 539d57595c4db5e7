/*
 * Finds the bench maximum for a kind of setpoint and words the refusal of a value above it, both
 * from the kind's row in kKinds.
 */
#include "safety/maxima.h"

#include <array>
#include <charconv>

namespace safety {
namespace {

struct KindMaximum {
    setpoint::Kind kind;
    std::optional<double> Maxima::*maximum;
    const char* unit;
};

constexpr std::array<KindMaximum, 4> kKinds = {{
    {setpoint::Kind::OutputVoltage, &Maxima::voltage, "V"},
    {setpoint::Kind::VoltageLimit, &Maxima::voltage, "V"},
    {setpoint::Kind::CurrentLimit, &Maxima::current, "A"},
    {setpoint::Kind::PowerLimit, &Maxima::power, "W"},
}};

const KindMaximum& Of(setpoint::Kind kind) {
    for (const KindMaximum& entry : kKinds)
        if (entry.kind == kind) return entry;
    return kKinds.front();
}

// Given no format or precision, to_chars writes the fewest digits that read back as the same
// double: 12.0 becomes "12".
std::string Shortest(double value) {
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return std::string(buffer.data(), end);
}

}  // namespace

std::optional<double> MaximumFor(const Maxima& maxima, setpoint::Kind kind) { return maxima.*Of(kind).maximum; }

std::optional<std::string> AboveMaximum(const Maxima& maxima, setpoint::Kind kind, double value) {
    const std::optional<double> maximum = MaximumFor(maxima, kind);
    // A value equal to the maximum may go: at 12, 12.0 passes and 12.01 is refused. NaN fails the
    // comparison, so it is refused too.
    if (!maximum || value <= *maximum) return std::nullopt;
    return "above the bench maximum of " + Shortest(*maximum) + " " + Of(kind).unit;
}

}  // namespace safety

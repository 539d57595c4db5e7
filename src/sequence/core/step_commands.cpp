#include "sequence/step_commands.h"

#include <array>
#include <charconv>

#include "protocol/setpoint.h"

namespace sequence {
namespace {

// The number as a person would type it, locale-free; six decimals keep what
// the wire's two decimals round and still fit the typed length at 99 V.
std::string Typed(double value) {
    std::array<char, 32> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buffer.data(), end) : std::string();
}

void Append(std::vector<std::string>& lines, setpoint::Kind kind, const std::string& typed) {
    if (auto line = setpoint::CommandFor(kind, typed)) lines.push_back(std::move(*line));
}

}  // namespace

std::vector<std::string> StepCommands(const Step& step) {
    std::vector<std::string> lines;
    Append(lines, setpoint::Kind::OutputVoltage, Typed(step.voltage));
    Append(lines, setpoint::Kind::CurrentLimit, Typed(step.current));
    if (step.power) Append(lines, setpoint::Kind::PowerLimit, std::to_string(*step.power));
    return lines;
}

}  // namespace sequence

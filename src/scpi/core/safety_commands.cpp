#include "scpi/safety_commands.h"

#include <array>
#include <charconv>
#include <string>

#include "safety/ramp.h"
#include "scpi/command_table.h"

namespace scpi {
namespace {

std::string Shortest(double number) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    return std::string(text, end);
}

// INFinity (or any number from it up) changes the voltage at once.
void Slew(Context& context, const Command& command) {
    if (command.query) {
        const std::optional<double> slew = context.supply.Slew();
        context.replies.push_back(slew ? Shortest(*slew) : "9.9E+37");
        return;
    }
    const Value& value = *command.value;
    if (value.kind == Value::Kind::kMin) return context.supply.SetSlew(safety::kMinSlew);
    if (value.kind == Value::Kind::kMax) return context.supply.SetSlew(safety::kMaxSlew);
    if (value.number >= kInfinity) return context.supply.SetSlew(std::nullopt);
    if (!(value.number >= safety::kMinSlew && value.number <= safety::kMaxSlew))
        return context.errors.Push(kDataOutOfRange);
    context.supply.SetSlew(value.number);
}

using enum Forms;
using enum Param;
using enum Rule;

// clang-format off
constexpr std::array<CommandRow, 1> kSafetyCommands = {{
    {"[SOURce:]VOLTage:SLEW", kBoth, kNumber, kAlways, Slew},
}};
// clang-format on

}  // namespace

std::span<const CommandRow> SafetyCommands() { return kSafetyCommands; }

}  // namespace scpi

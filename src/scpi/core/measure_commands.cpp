// The MEASure subsystem: what the supply last reported at its output.
#include <array>

#include "command_helpers.h"
#include "command_sets.h"

namespace scpi {
namespace {

using enum Forms;
using enum Param;
using enum Rule;

// clang-format off
constexpr std::array<CommandRow, 3> kRows = {{
    {"MEASure[:SCALar]:VOLTage[:DC]", kQuery, kNone, kAlways, QueryReading<kVoltage>},
    {"MEASure[:SCALar]:CURRent[:DC]", kQuery, kNone, kAlways, QueryReading<kCurrent>},
    {"MEASure[:SCALar]:POWer[:DC]",   kQuery, kNone, kAlways, QueryReading<kPower>},
}};
// clang-format on

}  // namespace

std::span<const CommandRow> MeasureCommands() { return kRows; }

}  // namespace scpi

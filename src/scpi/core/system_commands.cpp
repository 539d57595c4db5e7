// The SYSTem subsystem: the error queue, the SCPI version, remote and local
// operation.
#include <array>
#include <string>

#include "command_helpers.h"
#include "command_sets.h"

namespace scpi {
namespace {

void NextError(Context& context, const Command&) { context.replies.push_back(ErrorEntry(context.errors.Pop())); }
void ErrorCount(Context& context, const Command&) { context.replies.push_back(std::to_string(context.errors.Size())); }

// Every error, oldest first, and the queue emptied; "No error" when none.
void AllErrors(Context& context, const Command&) {
    std::string all = ErrorEntry(context.errors.Pop());
    while (context.errors.Size() > 0) all += "," + ErrorEntry(context.errors.Pop());
    context.replies.push_back(all);
}

void Version(Context& context, const Command&) { context.replies.emplace_back("1999.0"); }
void GoRemote(Context& context, const Command&) { context.supply.SetRemote(true, context.origin, context.outcome()); }
void GoLocal(Context& context, const Command&) { context.supply.SetRemote(false, context.origin, context.outcome()); }

using enum Forms;
using enum Param;
using enum Rule;

// clang-format off
constexpr std::array<CommandRow, 6> kRows = {{
    {"SYSTem:ERRor[:NEXT]", kQuery, kNone, kAlways,     NextError},
    {"SYSTem:ERRor:COUNt",  kQuery, kNone, kAlways,     ErrorCount},
    {"SYSTem:ERRor:ALL",    kQuery, kNone, kAlways,     AllErrors},
    {"SYSTem:VERSion",      kQuery, kNone, kAlways,     Version},
    {"SYSTem:REMote",       kSet,   kNone, kSupplyMode, GoRemote},
    {"SYSTem:LOCal",        kSet,   kNone, kSupplyMode, GoLocal},
}};
// clang-format on

}  // namespace

std::span<const CommandRow> SystemCommands() { return kRows; }

}  // namespace scpi

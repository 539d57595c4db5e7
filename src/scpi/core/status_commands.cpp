// The STATus subsystem: the operation and questionable registers, each with
// its event, condition, enable and transition filters, and their preset.
#include <array>
#include <string>

#include "command_helpers.h"
#include "command_sets.h"

namespace scpi {
namespace {

using Field = std::uint16_t StatusRegister::*;

// SCPI clears an event register when it is read, so this query takes the event instead of just
// looking at it. The register is a template argument, and the handler works on the status of the
// client that asks.
template <StatusRegister ClientStatus::*reg>
void Event(Context& context, const Command&) {
    context.replies.push_back(std::to_string((context.status.*reg).TakeEvent()));
}

// The present state only: asking again gives the same answer until the condition itself changes.
template <StatusRegister ClientStatus::*reg>
void Condition(Context& context, const Command&) {
    context.replies.push_back(std::to_string((context.status.*reg).condition));
}

// A register's enable or filter: DEF is what STATus:PRESet puts in it.
template <StatusRegister ClientStatus::*reg, Field field, std::uint16_t preset>
void Setting(Context& context, const Command& command) {
    // MIN is 0, MAX is every usable bit, and DEF depends on the row: 0 for an enable or a negative
    // filter, kRegisterBits for a positive one.
    constexpr Bounds kBounds{0.0, kRegisterBits, preset};
    if (command.query) {
        if (AnswerBound(context, command, kBounds, 0)) return;
        return context.replies.push_back(std::to_string((context.status.*reg).*field));
    }
    // An empty result means the value was not accepted, and the field keeps its old bits.
    if (const auto value = RegisterValue(context, *command.value, kBounds)) (context.status.*reg).*field = *value;
}

// Both registers are preset together. The presets given in the table below are separate values, so
// a change to what Preset stores must be made there too.
void Preset(Context& context, const Command&) {
    context.status.operation.Preset();
    context.status.questionable.Preset();
}

// Constant member pointers can serve as template arguments, so the two registers share one set of
// handlers.
constexpr auto kOper = &ClientStatus::operation;
constexpr auto kQues = &ClientStatus::questionable;
// These choose the field that Setting reads and writes, within whichever register the row names.
constexpr Field kEnable = &StatusRegister::enable;
constexpr Field kPositive = &StatusRegister::positive;
constexpr Field kNegative = &StatusRegister::negative;

using enum Forms;
using enum Param;
using enum Rule;

// clang-format off
constexpr std::array<CommandRow, 11> kRows = {{
    {"STATus:OPERation[:EVENt]",        kQuery, kNone,   kAlways, Event<kOper>},
    {"STATus:OPERation:CONDition",      kQuery, kNone,   kAlways, Condition<kOper>},
    {"STATus:OPERation:ENABle",         kBoth,  kNumber, kAlways, Setting<kOper, kEnable, 0>},
    {"STATus:OPERation:PTRansition",    kBoth,  kNumber, kAlways, Setting<kOper, kPositive, kRegisterBits>},
    {"STATus:OPERation:NTRansition",    kBoth,  kNumber, kAlways, Setting<kOper, kNegative, 0>},
    {"STATus:QUEStionable[:EVENt]",     kQuery, kNone,   kAlways, Event<kQues>},
    {"STATus:QUEStionable:CONDition",   kQuery, kNone,   kAlways, Condition<kQues>},
    {"STATus:QUEStionable:ENABle",      kBoth,  kNumber, kAlways, Setting<kQues, kEnable, 0>},
    {"STATus:QUEStionable:PTRansition", kBoth,  kNumber, kAlways, Setting<kQues, kPositive, kRegisterBits>},
    {"STATus:QUEStionable:NTRansition", kBoth,  kNumber, kAlways, Setting<kQues, kNegative, 0>},
    {"STATus:PRESet",                   kSet,   kNone,   kAlways, Preset},
}};
// clang-format on

}  // namespace

// The rows have static storage, so the span can be kept.
std::span<const CommandRow> StatusCommands() { return kRows; }

}  // namespace scpi

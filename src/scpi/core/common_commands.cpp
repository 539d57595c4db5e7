// IEEE 488.2's common commands: identification, the status byte and standard
// events with their enables, operation complete, reset, save and self-test.
#include <array>
#include <string>
#include <utility>

#include "command_helpers.h"
#include "command_sets.h"
#include "version/identity.h"

namespace scpi {
namespace {

void Identify(Context& context, const Command&) {
    context.replies.push_back(std::string(kManufacturer) + "," + kModel + ",0," + std::string(context.version));
}

void ClearStatus(Context& context, const Command&) {
    context.errors.Clear();
    context.status.Clear();
}

void OperationCompleteQuery(Context& context, const Command&) { context.replies.emplace_back("1"); }
void OperationComplete(Context& context, const Command&) { context.completeOperation(); }
void Wait(Context&, const Command&) {}
void Reset(Context& context, const Command& command) { SwitchOutput(context, command, false); }
void Save(Context& context, const Command&) { context.supply.Save(context.origin, context.outcome()); }

// A non-zero result names what failed: the supply does not answer.
void SelfTest(Context& context, const Command&) { context.replies.emplace_back(Live(context) ? "0" : "1"); }

void EventStatus(Context& context, const Command&) {
    context.replies.push_back(std::to_string(std::exchange(context.status.eventStatus, std::uint8_t{0})));
}

void StatusByte(Context& context, const Command&) {
    // The reply being formed is this query's own: no message is available yet.
    context.replies.push_back(std::to_string(context.status.StatusByte(context.errors.Size() > 0, false)));
}

// An 8-bit enable; the bits in mask are the only ones it keeps.
template <std::uint8_t ClientStatus::*enable, std::uint8_t mask>
void Enable(Context& context, const Command& command) {
    constexpr Bounds kBounds{0.0, 255.0, 0.0};
    if (command.query) {
        if (AnswerBound(context, command, kBounds, 0)) return;
        return context.replies.push_back(std::to_string(context.status.*enable));
    }
    if (const auto value = RegisterValue(context, *command.value, kBounds))
        context.status.*enable = static_cast<std::uint8_t>(*value & mask);
}

// The request service bit sums the others: it enables nothing.
constexpr std::uint8_t kServiceEnableBits = static_cast<std::uint8_t>(~stb::kRequestService);

using enum Forms;
using enum Param;
using enum Rule;

// clang-format off
constexpr std::array<CommandRow, 12> kRows = {{
    {"*IDN", kQuery, kNone,   kAlways,        Identify},
    {"*CLS", kSet,   kNone,   kAlways,        ClearStatus},
    {"*OPC", kQuery, kNone,   kAfterSettled,  OperationCompleteQuery},
    {"*OPC", kSet,   kNone,   kAlways,        OperationComplete},
    {"*WAI", kSet,   kNone,   kAfterSettled,  Wait},
    {"*RST", kSet,   kNone,   kSupplySetting, Reset},
    {"*SAV", kSet,   kNone,   kSupplySetting, Save},
    {"*TST", kQuery, kNone,   kAlways,        SelfTest},
    {"*ESE", kBoth,  kNumber, kAlways,        Enable<&ClientStatus::eventEnable, 0xFF>},
    {"*ESR", kQuery, kNone,   kAlways,        EventStatus},
    {"*SRE", kBoth,  kNumber, kAlways,        Enable<&ClientStatus::serviceEnable, kServiceEnableBits>},
    {"*STB", kQuery, kNone,   kAlways,        StatusByte},
}};
// clang-format on

}  // namespace

std::span<const CommandRow> CommonCommands() { return kRows; }

}  // namespace scpi

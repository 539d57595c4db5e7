#include "scpi/safety_commands.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>

#include "protocol/protocol.h"
#include "safety/protection.h"
#include "safety/ramp.h"
#include "safety/watchdog.h"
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

// A protection level of the readings, and whether it is checked.
struct LevelSpec {
    safety::ProtectionLevel& (safety::Protection::*level)();
    double max;
};
constexpr LevelSpec kVoltageLevel{&safety::Protection::Voltage, protocol::kMaxOutputVoltage};
constexpr LevelSpec kCurrentLevel{&safety::Protection::Current, protocol::kMaxCurrentLimit};

template <const LevelSpec& spec>
void ProtectionLevel(Context& context, const Command& command) {
    safety::ProtectionLevel& level = (context.supply.Protection().*spec.level)();
    if (command.query) return context.replies.push_back(Shortest(level.level));
    const Value& value = *command.value;
    const double number = value.kind == Value::Kind::kMin   ? 0.0
                          : value.kind == Value::Kind::kMax ? spec.max
                                                            : value.number;
    if (!(number >= 0 && number <= spec.max)) return context.errors.Push(kDataOutOfRange);
    level.level = number;
}

template <const LevelSpec& spec>
void ProtectionState(Context& context, const Command& command) {
    safety::ProtectionLevel& level = (context.supply.Protection().*spec.level)();
    if (!command.query) {
        level.enabled = command.value->number != 0.0;
        return;
    }
    context.replies.emplace_back(level.enabled ? "1" : "0");
}

void Tripped(Context& context, const Command&) {
    context.replies.emplace_back(context.supply.Protection().Tripped() ? "1" : "0");
}
void ClearTrip(Context& context, const Command&) {
    context.supply.Protection().Clear();
    context.supply.Watchdog().Clear();
}

void WatchdogState(Context& context, const Command& command) {
    safety::Watchdog& watchdog = context.supply.Watchdog();
    if (!command.query) return watchdog.SetEnabled(command.value->number != 0.0, context.supply.Now());
    context.replies.emplace_back(watchdog.Enabled() ? "1" : "0");
}

// In whole seconds.
void WatchdogDelay(Context& context, const Command& command) {
    safety::Watchdog& watchdog = context.supply.Watchdog();
    if (command.query) return context.replies.push_back(std::to_string(watchdog.Delay().count()));
    const Value& value = *command.value;
    const double min = static_cast<double>(safety::kMinWatchdogDelay.count());
    const double max = static_cast<double>(safety::kMaxWatchdogDelay.count());
    const double seconds = value.kind == Value::Kind::kMin   ? min
                           : value.kind == Value::Kind::kMax ? max
                                                             : std::round(value.number);
    if (!(seconds >= min && seconds <= max)) return context.errors.Push(kDataOutOfRange);
    watchdog.SetDelay(std::chrono::seconds(static_cast<long>(seconds)));
}

using enum Forms;
using enum Param;
using enum Rule;

// clang-format off
constexpr std::array<CommandRow, 9> kSafetyCommands = {{
    {"[SOURce:]VOLTage:SLEW",                kBoth,  kNumber,  kAlways, Slew},
    {"[SOURce:]VOLTage:PROTection[:LEVel]",  kBoth,  kNumber,  kAlways, ProtectionLevel<kVoltageLevel>},
    {"[SOURce:]VOLTage:PROTection:STATe",    kBoth,  kBoolean, kAlways, ProtectionState<kVoltageLevel>},
    {"[SOURce:]CURRent:PROTection[:LEVel]",  kBoth,  kNumber,  kAlways, ProtectionLevel<kCurrentLevel>},
    {"[SOURce:]CURRent:PROTection:STATe",    kBoth,  kBoolean, kAlways, ProtectionState<kCurrentLevel>},
    {"OUTPut:PROTection:TRIPped",            kQuery, kNone,    kAlways, Tripped},
    {"OUTPut:PROTection:CLEar",              kSet,   kNone,    kAlways, ClearTrip},
    {"OUTPut:PROTection:WDOG[:STATe]",       kBoth,  kBoolean, kAlways, WatchdogState},
    {"OUTPut:PROTection:WDOG:DELay",         kBoth,  kNumber,  kAlways, WatchdogDelay},
}};
// clang-format on

}  // namespace

std::span<const CommandRow> SafetyCommands() { return kSafetyCommands; }

}  // namespace scpi

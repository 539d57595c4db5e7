// The bench's safety rules: the slew of the output voltage, the protection on
// the readings and the watchdog on the network clients.
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>

#include "command_helpers.h"
#include "command_sets.h"
#include "protocol/protocol.h"
#include "safety/protection.h"
#include "safety/ramp.h"
#include "safety/watchdog.h"

namespace scpi {
namespace {

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// 0.1 is answered as 0.1 and not as a long tail of digits. No double needs all 32 characters in
// this form, which is why only the end pointer is used.
std::string Shortest(double number) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    return std::string(text, end);
}

// DEF, and INFinity or any number from it up, change the voltage at once.
constexpr Bounds kSlewBounds{safety::kMinSlew, safety::kMaxSlew, kInfinity};

// A supply without a slew holds nullopt, meaning the voltage changes at once. A query that carries
// a value asks for that bound and never touches the slew in force.
void Slew(Context& context, const Command& command) {
    if (command.query) {
        if (command.value) return context.replies.push_back(Shortest(Resolve(*command.value, kSlewBounds)));
        const std::optional<double> slew = context.supply.Slew();
        // 9.9E+37 is the number SCPI uses for infinity, so a client can still parse the answer as
        // a number when there is no slew.
        context.replies.push_back(slew ? Shortest(*slew) : "9.9E+37");
        return;
    }
    const double rate = Resolve(*command.value, kSlewBounds);
    // This test has to come before the range check, which would otherwise refuse an infinite rate
    // for being above the maximum.
    if (rate >= kInfinity) return context.supply.SetSlew(std::nullopt);
    // Written as a negated "within" so that NaN, which fails every comparison, is refused too. The
    // slew in force then stays as it was.
    if (!(rate >= kSlewBounds.min && rate <= kSlewBounds.max)) return context.errors.Push(kDataOutOfRange);
    context.supply.SetSlew(rate);
}

// A protection level of the readings, and whether it is checked; DEF is the
// supply's own range, where a reading never passes it.
struct LevelSpec {
    // The accessor returns a reference, so one handler body can both read and change the level it
    // is given, for the voltage or the current.
    safety::ProtectionLevel& (safety::Protection::*level)();
    Bounds bounds;
};
constexpr LevelSpec kVoltageLevel{&safety::Protection::Voltage,
                                  {0.0, protocol::kMaxOutputVoltage, protocol::kMaxOutputVoltage}};
constexpr LevelSpec kCurrentLevel{&safety::Protection::Current,
                                  {0.0, protocol::kMaxCurrentLimit, protocol::kMaxCurrentLimit}};

// The spec is a template argument, which makes each instantiation a plain function that fits a row
// of the command table.
template <const LevelSpec& spec>
void ProtectionLevel(Context& context, const Command& command) {
    safety::ProtectionLevel& level = (context.supply.Protection().*spec.level)();
    if (command.query) {
        if (AnswerBound(context, command, spec.bounds, 2)) return;
        return context.replies.push_back(Shortest(level.level));
    }
    const double number = Resolve(*command.value, spec.bounds);
    // Both ends are allowed, so 0 is a valid level, and NaN is refused. A refusal leaves the old
    // level in force, and neither path changes whether the level is checked.
    if (!(number >= spec.bounds.min && number <= spec.bounds.max)) return context.errors.Push(kDataOutOfRange);
    level.level = number;
}

template <const LevelSpec& spec>
void ProtectionState(Context& context, const Command& command) {
    safety::ProtectionLevel& level = (context.supply.Protection().*spec.level)();
    if (!command.query) {
        // A number other than zero switches the check on. The level itself is kept, so switching
        // off and on again restores the same protection.
        level.enabled = command.value->number != 0.0;
        return;
    }
    context.replies.emplace_back(level.enabled ? "1" : "0");
}

void Tripped(Context& context, const Command&) {
    context.replies.emplace_back(context.supply.Protection().Tripped() ? "1" : "0");
}
// One command clears both sources of a trip, the protection on the readings and the watchdog, so a
// client need not know which of them fired.
void ClearTrip(Context& context, const Command&) {
    context.supply.Protection().Clear();
    context.supply.Watchdog().Clear();
}

void WatchdogState(Context& context, const Command& command) {
    safety::Watchdog& watchdog = context.supply.Watchdog();
    // The supply's own time goes along with the switch, so the watchdog is given the moment at
    // which it was switched on or off.
    if (!command.query) return watchdog.SetEnabled(command.value->number != 0.0, context.supply.Now());
    context.replies.emplace_back(watchdog.Enabled() ? "1" : "0");
}

// In whole seconds.
constexpr Bounds kDelayBounds{static_cast<double>(safety::kMinWatchdogDelay.count()),
                              static_cast<double>(safety::kMaxWatchdogDelay.count()),
                              static_cast<double>(safety::kDefaultWatchdogDelay.count())};

void WatchdogDelay(Context& context, const Command& command) {
    safety::Watchdog& watchdog = context.supply.Watchdog();
    if (command.query) {
        if (AnswerBound(context, command, kDelayBounds, 0)) return;
        return context.replies.push_back(std::to_string(watchdog.Delay().count()));
    }
    // Rounding comes before the range check, so the check sees the very number that will be
    // stored. Halves go away from zero: 4.5 becomes 5 and 4.4 becomes 4.
    const double seconds = std::round(Resolve(*command.value, kDelayBounds));
    if (!(seconds >= kDelayBounds.min && seconds <= kDelayBounds.max)) return context.errors.Push(kDataOutOfRange);
    // The cast is reached only within the bounds, so neither NaN nor a number too large for a long
    // gets here.
    watchdog.SetDelay(std::chrono::seconds(static_cast<long>(seconds)));
}

using enum Forms;
using enum Param;
using enum Rule;

// clang-format off
constexpr std::array<CommandRow, 9> kSafetyCommands = {{
    {"[SOURce:]VOLTage:SLEW",                kBoth,  kNumber,  kBenchSetting, Slew},
    {"[SOURce:]VOLTage:PROTection[:LEVel]",  kBoth,  kVolts,   kBenchSetting, ProtectionLevel<kVoltageLevel>},
    {"[SOURce:]VOLTage:PROTection:STATe",    kBoth,  kBoolean, kBenchSetting, ProtectionState<kVoltageLevel>},
    {"[SOURce:]CURRent:PROTection[:LEVel]",  kBoth,  kAmps,    kBenchSetting, ProtectionLevel<kCurrentLevel>},
    {"[SOURce:]CURRent:PROTection:STATe",    kBoth,  kBoolean, kBenchSetting, ProtectionState<kCurrentLevel>},
    {"OUTPut:PROTection:TRIPped",            kQuery, kNone,    kAlways,       Tripped},
    {"OUTPut:PROTection:CLEar",              kSet,   kNone,    kBenchSetting, ClearTrip},
    {"OUTPut:PROTection:WDOG[:STATe]",       kBoth,  kBoolean, kBenchSetting, WatchdogState},
    {"OUTPut:PROTection:WDOG:DELay",         kBoth,  kNumber,  kBenchSetting, WatchdogDelay},
}};
// clang-format on

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run of
// the program.
std::span<const CommandRow> SafetyCommands() { return kSafetyCommands; }

}  // namespace scpi

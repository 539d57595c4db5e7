#include "scpi/command_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "protocol/protocol.h"
#include "protocol/setpoint.h"
#include "safety/maxima.h"
#include "scpi/safety_commands.h"

namespace scpi {
namespace {

// Readings count only while the supply is heard.
const Readings* Live(const Context& context) {
    const Readings& readings = context.supply.Current();
    return readings.online ? &readings : nullptr;
}

std::optional<decode::Status> LiveStatus(const Context& context) {
    const Readings* readings = Live(context);
    return readings != nullptr ? readings->status : std::nullopt;
}

// A query always gets an answer, so that no client waits for one in vain.
void AnswerStale(Context& context) {
    context.errors.Push(kDataStale);
    context.replies.emplace_back(kNotANumber);
}

template <ReadingId id>
void QueryReading(Context& context, const Command&) {
    const Readings* readings = Live(context);
    if (readings == nullptr || !(*readings)[id].fromSupply || !(*readings)[id].value) return AnswerStale(context);
    context.replies.push_back(PlainNumber((*readings)[id]));
}

// A setpoint as the supply takes it: at the wire's decimals, within its
// bounds and the bench's maxima (refused, never clamped).
struct SetpointSpec {
    void (supply::SupplySession::*set)(double, supply::Origin, supply::Done);
    setpoint::Kind kind;
    int decimals;
    double max;
};

std::string Fixed(double number, int decimals) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

template <const SetpointSpec& spec>
void SetSetpoint(Context& context, const Command& command) {
    const Value& value = *command.value;
    const double max = std::min(spec.max, safety::MaximumFor(context.supply.Maxima(), spec.kind).value_or(spec.max));
    const double scale = std::pow(10.0, spec.decimals);
    // MAX is the highest the wire's decimals reach within the bounds.
    const double number = value.kind == Value::Kind::kMin   ? 0.0
                          : value.kind == Value::Kind::kMax ? std::floor(max * scale) / scale
                                                            : value.number;
    // The first test keeps a huge number from overflowing the rounding.
    if (!(std::abs(number) <= spec.max + 1.0) || std::llround(number * scale) < 0 ||
        std::llround(number * scale) > std::llround(spec.max * scale)) {
        return context.errors.Push(kDataOutOfRange);
    }
    const double units = static_cast<double>(std::llround(number * scale)) / scale;
    if (safety::AboveMaximum(context.supply.Maxima(), spec.kind, units)) return context.errors.Push(kDataOutOfRange);
    (context.supply.*spec.set)(units, context.origin, context.outcome());
}

using setpoint::Kind;
using supply::SupplySession;
constexpr SetpointSpec kOutputVoltageSpec{&SupplySession::SetOutputVoltage, Kind::OutputVoltage, 2,
                                          protocol::kMaxOutputVoltage};
constexpr SetpointSpec kVoltageLimitSpec{&SupplySession::SetVoltageLimit, Kind::VoltageLimit, 0,
                                         protocol::kMaxVoltageLimit};
constexpr SetpointSpec kCurrentLimitSpec{&SupplySession::SetCurrentLimit, Kind::CurrentLimit, 2,
                                         protocol::kMaxCurrentLimit};
constexpr SetpointSpec kPowerLimitSpec{&SupplySession::SetPowerLimit, Kind::PowerLimit, 0, protocol::kMaxPowerLimit};

void SwitchOutput(Context& context, bool on) {
    // The key toggles: without a reported state there is no telling what it does.
    if (!context.supply.Expected().output) return context.errors.Push(kDataStale);
    if (on && context.supply.Protection().Tripped())
        return context.errors.Push(kSettingsConflict, "the output protection has tripped");
    context.supply.SetOutput(on, context.origin, context.outcome());
}

void Identify(Context& context, const Command&) {
    context.replies.push_back("TALVEN,Remote Control Tester,0," + std::string(context.version));
}
void ClearStatus(Context& context, const Command&) { context.errors.Clear(); }
void OperationComplete(Context& context, const Command&) { context.replies.emplace_back("1"); }
void Wait(Context&, const Command&) {}
void Reset(Context& context, const Command&) { SwitchOutput(context, false); }
void Save(Context& context, const Command&) { context.supply.Save(context.origin, context.outcome()); }
void NextError(Context& context, const Command&) { context.replies.push_back(ErrorEntry(context.errors.Pop())); }
void Version(Context& context, const Command&) { context.replies.emplace_back("1999.0"); }

void GoRemote(Context& context, const Command&) { context.supply.SetRemote(true, context.origin, context.outcome()); }
void GoLocal(Context& context, const Command&) { context.supply.SetRemote(false, context.origin, context.outcome()); }

void Output(Context& context, const Command& command) {
    if (!command.query) return SwitchOutput(context, command.value->number != 0.0);
    const auto status = LiveStatus(context);
    if (!status) return AnswerStale(context);
    context.replies.emplace_back(status->output ? "1" : "0");
}

void Questionable(Context& context, const Command&) {
    constexpr int kOvertemperatureBit = 16;
    const auto status = LiveStatus(context);
    if (!status) return AnswerStale(context);
    // The safety rules' bits: VOLTage and CURRent while tripped, and the watchdog's.
    int bits = (status->overtemp ? kOvertemperatureBit : 0) | context.supply.Protection().TrippedBy();
    if (context.supply.Watchdog().Fired()) bits |= 1 << safety::kWatchdogBit;
    context.replies.push_back(std::to_string(bits));
}

// The level last set, by whoever set it: the supply does not report it back.
void OutputVoltage(Context& context, const Command& command) {
    if (!command.query) return SetSetpoint<kOutputVoltageSpec>(context, command);
    const auto set = context.supply.Expected().outputVoltage;
    if (!set) return AnswerStale(context);
    context.replies.push_back(Fixed(set->value, kOutputVoltageSpec.decimals));
}

template <const SetpointSpec& spec, ReadingId reported>
void Limit(Context& context, const Command& command) {
    if (command.query) return QueryReading<reported>(context, command);
    SetSetpoint<spec>(context, command);
}

using enum Forms;
using enum Param;
using enum Rule;

// clang-format off
constexpr std::array<CommandRow, 19> kCommands = {{
    {"*IDN",                                             kQuery, kNone,    kAlways,        Identify},
    {"*CLS",                                             kSet,   kNone,    kAlways,        ClearStatus},
    {"*OPC",                                             kQuery, kNone,    kAfterSettled,  OperationComplete},
    {"*WAI",                                             kSet,   kNone,    kAfterSettled,  Wait},
    {"*RST",                                             kSet,   kNone,    kSupplySetting, Reset},
    {"*SAV",                                             kSet,   kNone,    kSupplySetting, Save},
    {"SYSTem:ERRor[:NEXT]",                              kQuery, kNone,    kAlways,        NextError},
    {"SYSTem:VERSion",                                   kQuery, kNone,    kAlways,        Version},
    {"SYSTem:REMote",                                    kSet,   kNone,    kAlways,        GoRemote},
    {"SYSTem:LOCal",                                     kSet,   kNone,    kAlways,        GoLocal},
    {"MEASure[:SCALar]:VOLTage[:DC]",                    kQuery, kNone,    kAlways,        QueryReading<kVoltage>},
    {"MEASure[:SCALar]:CURRent[:DC]",                    kQuery, kNone,    kAlways,        QueryReading<kCurrent>},
    {"MEASure[:SCALar]:POWer[:DC]",                      kQuery, kNone,    kAlways,        QueryReading<kPower>},
    {"[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", kBoth,  kNumber,  kSettingReadBack, OutputVoltage},
    {"[SOURce:]VOLTage:LIMit",                           kBoth,  kNumber,  kSupplySetting, Limit<kVoltageLimitSpec, kVoltageLimit>},
    {"[SOURce:]CURRent",                                 kBoth,  kNumber,  kSupplySetting, Limit<kCurrentLimitSpec, kCurrentLimit>},
    {"[SOURce:]POWer",                                   kBoth,  kNumber,  kSupplySetting, Limit<kPowerLimitSpec, kPowerLimit>},
    {"OUTPut[:STATe]",                                   kBoth,  kBoolean, kSupplySetting, Output},
    {"STATus:QUEStionable:CONDition",                    kQuery, kNone,    kAlways,        Questionable},
}};
// clang-format on

}  // namespace

std::span<const CommandRow> Commands() {
    static const std::vector<CommandRow> rows = [] {
        std::vector<CommandRow> all(kCommands.begin(), kCommands.end());
        const std::span<const CommandRow> safety = SafetyCommands();
        all.insert(all.end(), safety.begin(), safety.end());
        return all;
    }();
    return rows;
}

std::string PlainNumber(const Reading& reading) {
    const std::size_t point = reading.text.find('.');
    int decimals = 0;
    if (point != std::string::npos) {
        while (point + 1 + decimals < reading.text.size() && reading.text[point + 1 + decimals] >= '0' &&
               reading.text[point + 1 + decimals] <= '9') {
            ++decimals;
        }
    }
    // Adding zero turns a negative zero into zero.
    return Fixed(reading.value.value_or(0.0) + 0.0, decimals);
}

}  // namespace scpi

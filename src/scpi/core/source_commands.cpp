// The supply's settings: the output voltage, the three limits, the output,
// and APPLy for a voltage and a current at once.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "command_helpers.h"
#include "command_sets.h"
#include "protocol/protocol.h"
#include "protocol/setpoint.h"
#include "safety/maxima.h"

namespace scpi {
namespace {

// A setpoint as the supply takes it: at the wire's decimals, within its
// bounds and the bench's maxima (refused, never clamped).
struct SetpointSpec {
    void (supply::SupplySession::*set)(double, supply::Origin, supply::Done);
    setpoint::Kind kind;
    int decimals;
    Bounds bounds;
};

using setpoint::Kind;
using supply::SupplySession;
// DEF: no output voltage, and no limit short of the supply's own.
constexpr SetpointSpec kOutputVoltageSpec{
    &SupplySession::SetOutputVoltage, Kind::OutputVoltage, 2, {0.0, protocol::kMaxOutputVoltage, 0.0}};
constexpr SetpointSpec kVoltageLimitSpec{&SupplySession::SetVoltageLimit,
                                         Kind::VoltageLimit,
                                         0,
                                         {0.0, protocol::kMaxVoltageLimit, protocol::kMaxVoltageLimit}};
constexpr SetpointSpec kCurrentLimitSpec{&SupplySession::SetCurrentLimit,
                                         Kind::CurrentLimit,
                                         2,
                                         {0.0, protocol::kMaxCurrentLimit, protocol::kMaxCurrentLimit}};
constexpr SetpointSpec kPowerLimitSpec{
    &SupplySession::SetPowerLimit, Kind::PowerLimit, 0, {0.0, protocol::kMaxPowerLimit, protocol::kMaxPowerLimit}};

// The bounds as the bench's maxima narrow them: MAX and DEF name the highest
// the wire's decimals reach within both.
Bounds BenchBounds(const Context& context, const SetpointSpec& spec) {
    Bounds bounds = spec.bounds;
    if (const auto maximum = safety::MaximumFor(context.supply.Maxima(), spec.kind)) {
        const double scale = std::pow(10.0, spec.decimals);
        bounds.max = std::min(bounds.max, std::floor(*maximum * scale) / scale);
        bounds.def = std::min(bounds.def, bounds.max);
    }
    return bounds;
}

// The value at the wire's decimals, or why it may not go: out of the
// supply's bounds (no words needed) or above the bench's maxima.
std::variant<double, std::string> OnTheWire(const Context& context, const SetpointSpec& spec, const Value& value) {
    const double number = Resolve(value, BenchBounds(context, spec));
    const double scale = std::pow(10.0, spec.decimals);
    // The first test keeps a huge number from overflowing the rounding.
    if (!(std::abs(number) <= spec.bounds.max + 1.0) || std::llround(number * scale) < 0 ||
        std::llround(number * scale) > std::llround(spec.bounds.max * scale)) {
        return std::string();
    }
    const double units = static_cast<double>(std::llround(number * scale)) / scale;
    if (auto why = safety::AboveMaximum(context.supply.Maxima(), spec.kind, units)) return std::move(*why);
    return units;
}

void Send(Context& context, const SetpointSpec& spec, double units) {
    (context.supply.*spec.set)(units, context.origin, context.outcome());
}

template <const SetpointSpec& spec>
void SetSetpoint(Context& context, const Command& command) {
    auto units = OnTheWire(context, spec, *command.value);
    if (auto* why = std::get_if<std::string>(&units)) return RefuseSetting(context, command, kDataOutOfRange, *why);
    Send(context, spec, std::get<double>(units));
}

// The level last set, by whoever set it: the supply does not report it back.
std::optional<std::string> OutputVoltageSet(const Context& context) {
    const auto set = context.supply.Expected().outputVoltage;
    if (!set) return std::nullopt;
    return Fixed(set->value, kOutputVoltageSpec.decimals);
}

void OutputVoltage(Context& context, const Command& command) {
    if (!command.query) return SetSetpoint<kOutputVoltageSpec>(context, command);
    if (AnswerBound(context, command, BenchBounds(context, kOutputVoltageSpec), kOutputVoltageSpec.decimals)) return;
    const auto set = OutputVoltageSet(context);
    if (!set) return AnswerStale(context);
    context.replies.push_back(*set);
}

template <const SetpointSpec& spec, ReadingId reported>
void Limit(Context& context, const Command& command) {
    if (!command.query) return SetSetpoint<spec>(context, command);
    if (AnswerBound(context, command, BenchBounds(context, spec), spec.decimals)) return;
    QueryReading<reported>(context, command);
}

// Both values checked before either goes out: a refused pair sends nothing.
void Apply(Context& context, const Command& command) {
    if (command.query) {
        const auto volts = OutputVoltageSet(context);
        const Readings* readings = Live(context);
        const bool amps =
            readings != nullptr && (*readings)[kCurrentLimit].fromSupply && (*readings)[kCurrentLimit].value;
        if (!volts || !amps) context.errors.Push(kDataStale);
        const std::string current = amps ? PlainNumber((*readings)[kCurrentLimit]) : std::string(kNotANumber);
        context.replies.push_back("\"" + volts.value_or(std::string(kNotANumber)) + "," + current + "\"");
        return;
    }
    auto volts = OnTheWire(context, kOutputVoltageSpec, *command.value);
    if (auto* why = std::get_if<std::string>(&volts)) return RefuseSetting(context, command, kDataOutOfRange, *why);
    std::optional<double> amps;
    if (command.second) {
        auto wire = OnTheWire(context, kCurrentLimitSpec, *command.second);
        if (auto* why = std::get_if<std::string>(&wire)) return RefuseSetting(context, command, kDataOutOfRange, *why);
        amps = std::get<double>(wire);
    }
    Send(context, kOutputVoltageSpec, std::get<double>(volts));
    if (amps) Send(context, kCurrentLimitSpec, *amps);
}

void Output(Context& context, const Command& command) {
    if (!command.query) return SwitchOutput(context, command, command.value->number != 0.0);
    const Readings* readings = Live(context);
    if (readings == nullptr || !readings->status) return AnswerStale(context);
    context.replies.emplace_back(readings->status->output ? "1" : "0");
}

using enum Forms;
using enum Param;
using enum Rule;

// clang-format off
constexpr std::array<CommandRow, 6> kRows = {{
    {"[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", kBoth, kVolts,     kSettingReadBack, OutputVoltage},
    {"[SOURce:]VOLTage:LIMit[:AMPLitude]",               kBoth, kVolts,     kSupplySetting,   Limit<kVoltageLimitSpec, kVoltageLimit>},
    {"[SOURce:]CURRent[:LEVel][:IMMediate][:AMPLitude]", kBoth, kAmps,      kSupplySetting,   Limit<kCurrentLimitSpec, kCurrentLimit>},
    {"[SOURce:]POWer[:LEVel][:IMMediate][:AMPLitude]",   kBoth, kWatts,     kSupplySetting,   Limit<kPowerLimitSpec, kPowerLimit>},
    {"APPLy",                                            kBoth, kVoltsAmps, kSettingReadBack, Apply},
    {"OUTPut[:STATe]",                                   kBoth, kBoolean,   kSupplySetting,   Output},
}};
// clang-format on

}  // namespace

std::span<const CommandRow> SourceCommands() { return kRows; }

}  // namespace scpi

// The supply's settings: the output voltage, the three limits, the output,
// and APPLy for a voltage and a current at once.
#include <array>
#include <cmath>
#include <optional>

#include "command_helpers.h"
#include "command_sets.h"
#include "protocol/protocol.h"

namespace scpi {
namespace {

// A setpoint as the supply takes it: at the wire's decimals, within its
// bounds (refused, never clamped).
struct SetpointSpec {
    void (supply::SupplySession::*set)(double, supply::Origin, supply::Done);
    int decimals;
    Bounds bounds;
};

using supply::SupplySession;
// DEF: no output voltage, and no limit short of the supply's own.
constexpr SetpointSpec kOutputVoltageSpec{&SupplySession::SetOutputVoltage, 2, {0.0, protocol::kMaxOutputVoltage, 0.0}};
constexpr SetpointSpec kVoltageLimitSpec{
    &SupplySession::SetVoltageLimit, 0, {0.0, protocol::kMaxVoltageLimit, protocol::kMaxVoltageLimit}};
constexpr SetpointSpec kCurrentLimitSpec{
    &SupplySession::SetCurrentLimit, 2, {0.0, protocol::kMaxCurrentLimit, protocol::kMaxCurrentLimit}};
constexpr SetpointSpec kPowerLimitSpec{
    &SupplySession::SetPowerLimit, 0, {0.0, protocol::kMaxPowerLimit, protocol::kMaxPowerLimit}};

// The value at the wire's decimals, or none when it is out of bounds.
std::optional<double> OnTheWire(const SetpointSpec& spec, const Value& value) {
    const double number = Resolve(value, spec.bounds);
    const double scale = std::pow(10.0, spec.decimals);
    // The first test keeps a huge number from overflowing the rounding.
    if (!(std::abs(number) <= spec.bounds.max + 1.0) || std::llround(number * scale) < 0 ||
        std::llround(number * scale) > std::llround(spec.bounds.max * scale)) {
        return std::nullopt;
    }
    return static_cast<double>(std::llround(number * scale)) / scale;
}

void Send(Context& context, const SetpointSpec& spec, double units) {
    (context.supply.*spec.set)(units, context.origin, context.outcome());
}

template <const SetpointSpec& spec>
void SetSetpoint(Context& context, const Command& command) {
    const auto units = OnTheWire(spec, *command.value);
    if (!units) return context.errors.Push(kDataOutOfRange);
    Send(context, spec, *units);
}

// The level last set, by whoever set it: the supply does not report it back.
std::optional<std::string> OutputVoltageSet(const Context& context) {
    const auto set = context.supply.Expected().outputVoltage;
    if (!set) return std::nullopt;
    return Fixed(set->value, kOutputVoltageSpec.decimals);
}

void OutputVoltage(Context& context, const Command& command) {
    if (!command.query) return SetSetpoint<kOutputVoltageSpec>(context, command);
    if (AnswerBound(context, command, kOutputVoltageSpec.bounds, kOutputVoltageSpec.decimals)) return;
    const auto set = OutputVoltageSet(context);
    if (!set) return AnswerStale(context);
    context.replies.push_back(*set);
}

template <const SetpointSpec& spec, ReadingId reported>
void Limit(Context& context, const Command& command) {
    if (!command.query) return SetSetpoint<spec>(context, command);
    if (AnswerBound(context, command, spec.bounds, spec.decimals)) return;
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
    const auto volts = OnTheWire(kOutputVoltageSpec, *command.value);
    const auto amps = command.second ? OnTheWire(kCurrentLimitSpec, *command.second) : std::nullopt;
    if (!volts || (command.second && !amps)) return context.errors.Push(kDataOutOfRange);
    Send(context, kOutputVoltageSpec, *volts);
    if (amps) Send(context, kCurrentLimitSpec, *amps);
}

void Output(Context& context, const Command& command) {
    if (!command.query) return SwitchOutput(context, command.value->number != 0.0);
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

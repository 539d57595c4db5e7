#include "scpi/command_table.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "protocol/protocol.h"
#include "protocol/setpoint.h"

namespace scpi {
namespace {

// Readings count only while the panel hears the supply.
const Readings* Live(const Context& context) {
    return context.readings != nullptr && context.readings->online ? context.readings : nullptr;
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

// A typed setpoint as the supply takes it: at the wire's decimals, within its
// bounds (refused, never clamped), formatted by the panel's own setpoint code.
struct SetpointSpec {
    setpoint::Kind kind;
    int decimals;
    double max;
};

template <const SetpointSpec& spec>
void SetSetpoint(Context& context, const Command& command) {
    const Value& value = *command.value;
    const double number = value.kind == Value::Kind::kMin   ? 0.0
                          : value.kind == Value::Kind::kMax ? spec.max
                                                            : value.number;
    const double scale = std::pow(10.0, spec.decimals);
    // The first test keeps a huge number from overflowing the rounding.
    if (!(std::abs(number) <= spec.max + 1.0) || std::llround(number * scale) < 0 ||
        std::llround(number * scale) > std::llround(spec.max * scale)) {
        return context.errors.Push(kDataOutOfRange);
    }
    const double units = static_cast<double>(std::llround(number * scale)) / scale;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, units, std::chars_format::fixed, spec.decimals).ptr;
    const auto line = setpoint::CommandFor(spec.kind, std::string_view(text, static_cast<std::size_t>(end - text)));
    if (line) context.send(*line);
}

constexpr SetpointSpec kOutputVoltageSpec{setpoint::Kind::OutputVoltage, 2, protocol::kMaxOutputVoltage};
constexpr SetpointSpec kVoltageLimitSpec{setpoint::Kind::VoltageLimit, 0, protocol::kMaxVoltageLimit};
constexpr SetpointSpec kCurrentLimitSpec{setpoint::Kind::CurrentLimit, 2, protocol::kMaxCurrentLimit};
constexpr SetpointSpec kPowerLimitSpec{setpoint::Kind::PowerLimit, 0, protocol::kMaxPowerLimit};

void SwitchOutput(Context& context, bool on) {
    const auto status = LiveStatus(context);
    // The key toggles: without a reported state there is no telling what it does.
    if (!status) return context.errors.Push(kDataStale);
    if (status->output != on) context.send(protocol::kKeyOutput);
}

void Identify(Context& context, const Command&) {
    context.replies.push_back("TALVEN,Remote Control Tester,0," + std::string(context.version));
}
void ClearStatus(Context& context, const Command&) { context.errors.Clear(); }
void OperationComplete(Context& context, const Command&) { context.replies.emplace_back("1"); }
void Wait(Context&, const Command&) {}
void Reset(Context& context, const Command&) { SwitchOutput(context, false); }
void Save(Context& context, const Command&) { context.send(protocol::kSave); }
void NextError(Context& context, const Command&) { context.replies.push_back(ErrorEntry(context.errors.Pop())); }
void Version(Context& context, const Command&) { context.replies.emplace_back("1999.0"); }

void GoRemote(Context& context, const Command&) {
    const auto status = LiveStatus(context);
    if (!status || !status->remote) context.send(protocol::kGoRemote);
}
void GoLocal(Context& context, const Command&) {
    const auto status = LiveStatus(context);
    if (!status || status->remote) context.send(protocol::kGoLocal);
}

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
    context.replies.push_back(std::to_string(status->overtemp ? kOvertemperatureBit : 0));
}

template <const SetpointSpec& spec, ReadingId reported>
void Setpoint(Context& context, const Command& command) {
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
    {"*OPC",                                             kQuery, kNone,    kAfterSends,    OperationComplete},
    {"*WAI",                                             kSet,   kNone,    kAfterSends,    Wait},
    {"*RST",                                             kSet,   kNone,    kSupplySetting, Reset},
    {"*SAV",                                             kSet,   kNone,    kSupplySetting, Save},
    {"SYSTem:ERRor[:NEXT]",                              kQuery, kNone,    kAlways,        NextError},
    {"SYSTem:VERSion",                                   kQuery, kNone,    kAlways,        Version},
    {"SYSTem:REMote",                                    kSet,   kNone,    kAlways,        GoRemote},
    {"SYSTem:LOCal",                                     kSet,   kNone,    kAlways,        GoLocal},
    {"MEASure[:SCALar]:VOLTage[:DC]",                    kQuery, kNone,    kAlways,        QueryReading<kVoltage>},
    {"MEASure[:SCALar]:CURRent[:DC]",                    kQuery, kNone,    kAlways,        QueryReading<kCurrent>},
    {"MEASure[:SCALar]:POWer[:DC]",                      kQuery, kNone,    kAlways,        QueryReading<kPower>},
    {"[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", kBoth,  kNumber,  kSupplySetting, Setpoint<kOutputVoltageSpec, kVoltage>},
    {"[SOURce:]VOLTage:LIMit",                           kBoth,  kNumber,  kSupplySetting, Setpoint<kVoltageLimitSpec, kVoltageLimit>},
    {"[SOURce:]CURRent",                                 kBoth,  kNumber,  kSupplySetting, Setpoint<kCurrentLimitSpec, kCurrentLimit>},
    {"[SOURce:]POWer",                                   kBoth,  kNumber,  kSupplySetting, Setpoint<kPowerLimitSpec, kPowerLimit>},
    {"OUTPut[:STATe]",                                   kBoth,  kBoolean, kSupplySetting, Output},
    {"STATus:QUEStionable:CONDition",                    kQuery, kNone,    kAlways,        Questionable},
}};
// clang-format on

}  // namespace

std::span<const CommandRow> Commands() { return kCommands; }

std::string PlainNumber(const Reading& reading) {
    const std::size_t point = reading.text.find('.');
    int decimals = 0;
    if (point != std::string::npos) {
        while (point + 1 + decimals < reading.text.size() && reading.text[point + 1 + decimals] >= '0' &&
               reading.text[point + 1 + decimals] <= '9') {
            ++decimals;
        }
    }
    char text[64];
    // Adding zero turns a negative zero into zero.
    const double number = reading.value.value_or(0.0) + 0.0;
    const auto end = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

}  // namespace scpi

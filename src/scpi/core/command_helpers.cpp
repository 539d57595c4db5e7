/*
 * Shared steps for the command handlers: they look at the supply's state, turn a command's value
 * into a number within bounds, and put the outcome in the context. Queries end in a reply, refused
 * settings in an error. Resolve is the common point for values, turning MIN, MAX and DEF into
 * numbers for both AnswerBound and RegisterValue.
 */
#include "command_helpers.h"

#include <charconv>
#include <cmath>

namespace scpi {

const Readings* Live(const Context& context) {
    const Readings& readings = context.supply.Current();
    return readings.online ? &readings : nullptr;
}

void AnswerStale(Context& context) {
    context.errors.Push(kDataStale);
    context.replies.emplace_back(kNotANumber);
}

std::string Fixed(double number, int decimals) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

void SwitchOutput(Context& context, const Command& command, bool on) {
    // The key toggles: without a reported state there is no telling what it does.
    if (!context.supply.Expected().output) return RefuseSetting(context, command, kDataStale);
    // Only switching on is refused after a trip; switching off still goes through.
    if (on && context.supply.Protection().Tripped())
        return RefuseSetting(context, command, kSettingsConflict, "the output protection has tripped");
    context.supply.SetOutput(on, context.origin, context.outcome());
}

double Resolve(const Value& value, const Bounds& bounds) {
    switch (value.kind) {
        case Value::Kind::kMin: return bounds.min;
        case Value::Kind::kMax: return bounds.max;
        case Value::Kind::kDef: return bounds.def;
        case Value::Kind::kNumber: break;
    }
    // A given number is returned as it is, not held to the bounds; checking the range is left to
    // the caller.
    return value.number;
}

bool AnswerBound(Context& context, const Command& command, const Bounds& bounds, int decimals) {
    if (!command.value) return false;
    context.replies.push_back(Fixed(Resolve(*command.value, bounds), decimals));
    return true;
}

std::optional<std::uint16_t> RegisterValue(Context& context, const Value& value, const Bounds& bounds) {
    const double number = std::round(Resolve(value, bounds));
    // The range is checked after rounding: with a maximum of 255, 255.4 is taken as 255 while
    // 255.5 becomes 256 and is refused. Written as a negation so that NaN is refused too, before
    // the cast.
    if (!(number >= bounds.min && number <= bounds.max)) {
        context.errors.Push(kDataOutOfRange);
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(number);
}

// Keeps the decimals of the reading's text: with "12.50" it counts two and writes 12.5 as 12.50.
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

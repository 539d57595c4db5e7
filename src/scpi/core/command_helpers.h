// What the command files' handlers share: the live readings, the stale
// answer, numbers at a given count of decimals, and the bounds that MIN, MAX
// and DEF name. Plain C++.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "readings/readings.h"
#include "scpi/command.h"
#include "scpi/command_table.h"

namespace scpi {

// Readings count only while the supply is heard.
const Readings* Live(const Context& context);

// A query always gets an answer, so that no client waits for one in vain.
void AnswerStale(Context& context);

template <ReadingId id>
void QueryReading(Context& context, const Command&) {
    const Readings* readings = Live(context);
    if (readings == nullptr || !(*readings)[id].fromSupply || !(*readings)[id].value) return AnswerStale(context);
    context.replies.push_back(PlainNumber((*readings)[id]));
}

std::string Fixed(double number, int decimals);

// The output key, sent only when the state expected after the keys on their
// way differs.
void SwitchOutput(Context& context, const Command& command, bool on);

// A numeric setting's range and default.
struct Bounds {
    double min;
    double max;
    double def;
};

// The number a value names: the one given, or the bound its keyword names.
double Resolve(const Value& value, const Bounds& bounds);

// A query that asks for a bound (VOLT? MAX) is answered with it, at decimals;
// false for the query of the setting itself.
bool AnswerBound(Context& context, const Command& command, const Bounds& bounds, int decimals);

// A register's new value as set: a whole number within bounds (a fraction
// rounded), or none with -222 queued.
std::optional<std::uint16_t> RegisterValue(Context& context, const Value& value, const Bounds& bounds);

}  // namespace scpi

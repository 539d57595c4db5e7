// SCPI's syntax: one line of commands in, each command matched against a table
// of headers, or the error that ends the line. Plain C++.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scpi/command.h"
#include "scpi/errors.h"

namespace scpi {

using Parsed = std::variant<Command, ErrorCode>;

// The commands of one line (without its line end) in order. A command in error
// gives its error as the last item: nothing after it on the line is read.
std::vector<Parsed> ParseLine(std::string_view line, std::span<const CommandRow> table);

// A setting in its short form, as a record of it names it: "VOLT 5", "OUTP 1",
// "CURR MAX", "*RST".
std::string CommandText(const CommandRow& row, const Command& command);

}  // namespace scpi

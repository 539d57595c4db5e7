// The gateway's command set: every SCPI header it answers, with its handler.
// Plain C++.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readings/readings.h"
#include "scpi/command.h"
#include "scpi/errors.h"

namespace scpi {

// What a handler works with: the latest readings, the client's error queue and
// the replies of its line so far, and the way to the supply.
struct Context {
    const Readings* readings;  // none before the first
    std::string_view version;
    ErrorQueue& errors;
    std::vector<std::string>& replies;
    std::function<void(std::string)> send;
};

std::span<const CommandRow> Commands();

// SCPI's not-a-number: the reply to a query that has nothing to answer from.
inline constexpr std::string_view kNotANumber = "9.91E+37";

// A reading as a plain decimal number with the decimals the display shows it
// with: "005.8" is 5.8, "0.480" stays 0.480.
std::string PlainNumber(const Reading& reading);

}  // namespace scpi

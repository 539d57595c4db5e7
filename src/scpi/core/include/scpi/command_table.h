// The gateway's command set: every SCPI header it answers, with its handler.
// Plain C++.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readings/readings.h"
#include "scpi/client_registry.h"
#include "scpi/command.h"
#include "scpi/errors.h"
#include "scpi/status.h"
#include "supply/supply_session.h"

namespace scpi {

// What a handler works with: the supply (its readings, what it is expected to
// be, the way to command it), the client's origin, the clients with their lock,
// the client's error queue, status and the replies of its line so far.
struct Context {
    supply::SupplySession& supply;
    supply::Origin origin;
    ClientRegistry& clients;
    std::string_view version;
    ErrorQueue& errors;
    std::vector<std::string>& replies;
    // The done of a command handed to the supply: the client waits for it, and
    // learns of a command that did not go out.
    std::function<supply::Done()> outcome;
    ClientStatus& status;
    // Sets the operation complete bit once the client's earlier commands settled.
    std::function<void()> completeOperation;
};

std::span<const CommandRow> Commands();

// A setting refused before it reached the supply: the client's error, and the
// refusal told as the supply's own are.
void RefuseSetting(Context& context, const Command& command, ErrorCode code, std::string detail = {});

// SCPI's not-a-number: the reply to a query that has nothing to answer from.
inline constexpr std::string_view kNotANumber = "9.91E+37";

// A reading as a plain decimal number with the decimals the display shows it
// with: "005.8" is 5.8, "0.480" stays 0.480.
std::string PlainNumber(const Reading& reading);

}  // namespace scpi

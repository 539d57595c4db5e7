// The tools that listen on the network as the program sees them: plain C++,
// so that the program links no Qt Network and loads it, with their module,
// only for a run that asks for one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "scpi/instrument.h"
#include "scpi/listen_address.h"

namespace network {

// Listens until it goes.
class Listener {
public:
    virtual ~Listener() = default;
};

struct Tools {
    // Serves GET /metrics with body's text at where, saying where on err, with
    // a warning when others can read it there; null, having said why, when it
    // cannot listen.
    std::unique_ptr<Listener> (*serveMetrics)(const scpi::ListenAddress& where, std::function<std::string()> body,
                                              std::ostream& err);
    // The SCPI gateway of the instrument at where, its line on standard error (and
    // a warning when the address reaches beyond this machine), closing clients
    // silent for idleLimit (none: its own); null, the reason told, when it
    // cannot listen.
    std::unique_ptr<Listener> (*serveScpi)(scpi::Instrument& instrument, const scpi::ListenAddress& where,
                                           std::optional<std::chrono::seconds> idleLimit);
};

// The module's entry, and the type the program calls it through.
using ToolsFunction = const Tools* (*)();
inline constexpr char kToolsName[] = "ZeltrikNetworkTools";

}  // namespace network

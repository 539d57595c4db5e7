// The SCPI gateway beside the panel: a client of the supply session.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "scpi/gateway.h"
#include "scpi/listen_address.h"

namespace supply {
class SupplySession;
}

// Listening at where, with its line on standard error (and a warning when the
// address reaches beyond this machine), closing clients silent for idleLimit (none: its own);
// nullptr, the reason told, when it cannot.
std::unique_ptr<scpi::Gateway> StartScpiGateway(supply::SupplySession& session, const scpi::ListenAddress& where,
                                                std::optional<std::chrono::seconds> idleLimit);

// The SCPI gateway beside the panel: a server of the shared instrument.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "scpi/gateway.h"
#include "scpi/listen_address.h"

// Listening at where, with its line on standard error (and a warning when the
// address reaches beyond this machine), closing clients silent for idleLimit (none: its own);
// nullptr, the reason told, when it cannot.
std::unique_ptr<scpi::Gateway> StartScpiGateway(scpi::Instrument& instrument, const scpi::ListenAddress& where,
                                                std::optional<std::chrono::seconds> idleLimit);

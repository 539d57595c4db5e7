// The VXI-11 server beside the panel: a client of the supply session.
#pragma once

#include <memory>

#include "scpi/listen_address.h"
#include "vxi11/server.h"

namespace supply {
class SupplySession;
}

// Listening at where and registered with the portmapper, with its line on
// standard error (and a warning when the address reaches beyond this
// machine); nullptr, the reason told, when it cannot.
std::unique_ptr<vxi11::Server> StartVxi11Server(supply::SupplySession& session, const scpi::ListenAddress& where);

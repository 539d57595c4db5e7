// The VXI-11 server beside the panel: a server of the shared instrument.
#pragma once

#include <memory>

#include "scpi/instrument.h"
#include "scpi/listen_address.h"
#include "vxi11/server.h"

// Listening at where and registered with the portmapper, with its line on
// standard error (and a warning when the address reaches beyond this
// machine); nullptr, the reason told, when it cannot.
std::unique_ptr<vxi11::Server> StartVxi11Server(scpi::Instrument& instrument, const scpi::ListenAddress& where);

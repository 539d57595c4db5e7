// What the web page and the LXI identification tell of this run, as it is
// now: the port and its device, the ports served, the network clients and
// the lock, the display period, the last readings.
#pragma once

#include "network/network_tools.h"
#include "protocol/config.h"
#include "web/page_facts.h"

namespace supply {
class SupplySession;
}
namespace scpi {
class Instrument;
}

// instrument: none without --scpi or --vxi11. The host is left to the request.
web::Facts RunFacts(const supply::SupplySession& session, const ConfigRecord& config, scpi::Instrument* instrument,
                    const network::OfferedPorts& offered);

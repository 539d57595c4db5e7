// The instrument the network servers share: the supply session, its version
// for *IDN?, and the clients of every protocol with their one lock. Plain C++.
#pragma once

#include <string>

#include "scpi/client_registry.h"
#include "supply/supply_session.h"

namespace scpi {

class Instrument {
public:
    Instrument(supply::SupplySession& supply, std::string version);
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    supply::SupplySession& Supply() { return supply_; }
    const std::string& Version() const { return version_; }
    ClientRegistry& Clients() { return clients_; }

private:
    supply::SupplySession& supply_;
    std::string version_;
    ClientRegistry clients_;
};

}  // namespace scpi

// The instrument the network servers share: the supply session, its version
// for *IDN?, the conditions of the status registers, and the clients of every
// protocol with their one lock. Plain C++.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scpi/client_registry.h"
#include "scpi/status.h"
#include "supply/supply_session.h"

namespace scpi {

class Session;

class Instrument {
public:
    Instrument(supply::SupplySession& supply, std::string version);
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    supply::SupplySession& Supply() { return supply_; }
    const std::string& Version() const { return version_; }
    ClientRegistry& Clients() { return clients_; }

    // The status registers' conditions now.
    Conditions ConditionsNow() const;
    // A test sequence has started or ended.
    void SetSequenceRunning(bool running);

    // Each session sees every change of the conditions, query or not.
    void Watch(Session& session);
    void Unwatch(Session& session);

private:
    void Changed();

    supply::SupplySession& supply_;
    std::string version_;
    ClientRegistry clients_;
    bool sequenceRunning_ = false;
    std::vector<Session*> watching_;
    // Lets a readings observer that outlives the instrument find nothing.
    std::shared_ptr<Instrument*> self_ = std::make_shared<Instrument*>(this);
};

}  // namespace scpi

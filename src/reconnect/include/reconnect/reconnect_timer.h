// Runs the reconnect's checks from the event loop, nested loops included.
// A working port costs no wake-up: the panel's cycles look for a lost one,
// and the timer runs only while a port is being tried.
#pragma once

#include <functional>
#include <ostream>

#include <QTimer>

#include "reconnect/reconnect.h"

class ReconnectTimer {
public:
    ReconnectTimer(supply::SupplySession& session, const ConfigRecord& config, owl::ToolkitServices& toolkit,
                   std::ostream& log);

    // Called after each of the panel's cycles.
    void AfterCycle() { Check(); }
    bool Running() const { return timer_.isActive(); }
    void OnReopened(std::function<void()> reopened) { reconnect_.OnReopened(std::move(reopened)); }

private:
    void Check();

    Reconnect reconnect_;
    QTimer timer_;
};

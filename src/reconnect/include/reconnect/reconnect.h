// Gets the supply back after its port was lost (an adapter pulled, a
// simulator ended) or never opened: a silent try at the configured port
// every 2 s, one line on the log when the tries begin and one when the
// port is back, when its failed-send box is closed too and the session
// forgets what the supply said on the old one. Driven by frequent
// calls of Check(); the time is the port table's millisecond clock.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "protocol/config.h"
#include "supply/supply_session.h"

namespace owl {
class ToolkitServices;
}

inline constexpr std::uint32_t kReconnectEveryMs = 2000;

class Reconnect {
public:
    // Tries the port the configuration record names at the time; holds
    // back once toolkit has the quit request.
    Reconnect(supply::SupplySession& session, const ConfigRecord& config, owl::ToolkitServices& toolkit,
              std::ostream& log)
        : session_(session), config_(config), toolkit_(toolkit), log_(log) {}

    void Check();
    bool Retrying() const { return retrying_; }
    // Called each time a lost port is open again.
    void OnReopened(std::function<void()> reopened) { reopened_ = std::move(reopened); }

private:
    supply::SupplySession& session_;
    const ConfigRecord& config_;
    owl::ToolkitServices& toolkit_;
    std::ostream& log_;
    std::function<void()> reopened_;
    bool retrying_ = false;
    std::uint32_t lastTry_ = 0;
};

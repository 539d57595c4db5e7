// A pseudo-terminal in raw mode. The simulator keeps the slave side open
// itself, so the master neither sees a hang-up nor loses its settings while
// no panel has the terminal open.
#pragma once

#include <string>

namespace sim {

class PseudoTerminal {
public:
    // Throws std::system_error when the terminal cannot be set up.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The simulator's side, non-blocking.
    int Master() const { return master_; }
    // The device a panel opens.
    const std::string& SlavePath() const { return slavePath_; }
    // The simulator's own hold on that device, open before any panel's.
    int Slave() const { return slave_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace sim

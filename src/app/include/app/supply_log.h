// One line on the terminal when the supply stops answering and one when it
// answers again, from the panel's snapshots; and one at the start when
// ZELTRIK.CFG names no port. A port that never opened has no supply to wait
// for: the open's failure said so. The panel shows the same; this is for the
// terminal and the logs of a run nobody watches.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "readings/panel_snapshot.h"

// "COM2" for a port index, "no port" for one that names none.
std::string NameOf(std::int16_t index);

class SupplyLog {
public:
    explicit SupplyLog(std::ostream& log) : log_(log) {}

    // portIndex: the configured port index at the time of the snapshot;
    // portNeverOpened: its port has not opened yet (COMMIO::NeverOpened).
    void Observe(const PanelSnapshot& snapshot, std::int16_t portIndex, bool portNeverOpened = false);

private:
    std::ostream& log_;
    std::optional<bool> online_;
};

// The line for a configuration record, read bytes of it from the file, that names no port.
std::optional<std::string> NoPortNote(const std::int16_t (&data)[2], int read);

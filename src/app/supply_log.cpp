#include "app/supply_log.h"

#include <cstdio>

#include "diagnostics/diagnose.h"
#include "link/commio.h"
#include "link/port_table.h"
#include "protocol/config.h"

std::string NameOf(std::int16_t index) {
    return NamesPort(index) ? PortName(index).toStdString() : std::string("no port");
}

void SupplyLog::Observe(const PanelSnapshot& snapshot, std::int16_t portIndex, bool portNeverOpened) {
    // Its first answer once it opens is no news either, as at a start.
    if (portNeverOpened) return;
    if (online_ == snapshot.online) return;
    // A first snapshot online is no news; a first one offline is a silent supply.
    if (snapshot.online && online_.has_value())
        Diagnose(NameOf(portIndex) + ": the supply answers again", log_);
    else if (!snapshot.online && NamesPort(portIndex))
        // With no port there is no supply to wait for; the start said so.
        Diagnose(NameOf(portIndex) + ": no reply from the supply", log_);
    online_ = snapshot.online;
}

std::optional<std::string> NoPortNote(const std::int16_t (&data)[2], int read) {
    if (read <= 0 || NamesPort(data[0])) return std::nullopt;
    std::string text = std::string(kConfigFileName) + " names no port (bytes";
    for (int i = 0; i < read; ++i) {
        char hex[4];
        const auto word = static_cast<std::uint16_t>(data[i / 2]);
        std::snprintf(hex, sizeof hex, " %02x", (i % 2 == 0 ? word : word >> 8) & 0xFFu);
        text += hex;
    }
    return text + "); \"COM port\" chooses one";
}

// The metrics endpoint beside the panel: what each cycle, reconnect and failed
// send leaves in the metrics, served where --metrics names.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include <QHostAddress>

#include "link/commio.h"
#include "metrics/exposition.h"
#include "metrics/metrics_server.h"
#include "metrics/metrics_state.h"
#include "protocol/config.h"
#include "readings/readings.h"
#include "scpi/listen_address.h"

// An address whose listeners others than this machine's users can reach.
bool ReachableFromElsewhere(const QHostAddress& address);

class MetricsTool {
public:
    // The labels name the configured port the channel has open.
    MetricsTool(scpi::ListenAddress where, const COMMIO& channel, const ConfigRecord& config);

    // Listens and says where on err, with a warning when others can read it
    // there; false, having said why, when it cannot listen.
    bool Start(std::ostream& err);

    void Observe(const Readings& readings) { state_.Feed(readings, MetricsState::Clock::now()); }
    void CountReconnect();
    void CountTxError() { state_.CountTxError(); }

private:
    std::string Body();
    const ExpositionLabels& Labels();

    scpi::ListenAddress where_;
    const COMMIO& channel_;
    const ConfigRecord& config_;
    MetricsState state_;
    // The port's name and device for the open they were taken at: the device
    // of a USB binding costs a walk through sysfs, too much for every scrape.
    ExpositionLabels labels_;
    std::optional<std::pair<std::int16_t, std::int16_t>> labelsFor_;  // port index, channel id
    MetricsServer server_;
};

// The metrics beside the panel: what each cycle, reconnect and failed send
// leaves in them, served where --metrics names by the network tools.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "http/routes.h"
#include "link/commio.h"
#include "metrics/exposition.h"
#include "metrics/metrics_state.h"
#include "network/network_tools.h"
#include "protocol/config.h"
#include "readings/readings.h"
#include "scpi/listen_address.h"

class MetricsTool {
public:
    // The labels name the configured port the channel has open.
    MetricsTool(scpi::ListenAddress where, const COMMIO& channel, const ConfigRecord& config);

    // Listens with tools and says where on err, with a warning when others
    // can read it there; false, having said why, when it cannot listen.
    bool Start(const network::Tools& tools, std::ostream& err);
    // What it serves, for a server that serves another tool's routes beside.
    http::Routes Routes();
    const scpi::ListenAddress& Where() const { return where_; }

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
    // Last, so that it goes first: it asks for the body.
    std::unique_ptr<network::HttpListener> server_;
};

/*
 * Builds the metrics text when a request asks for it: what was fed in between gathers in state_,
 * and Body() joins a snapshot of it with the port's cached labels.
 */
#include "app/metrics_tool.h"

#include "link/commio.h"
#include "link/port_table.h"
#include "protocol/config.h"
#include "zeltrik_version.h"

MetricsTool::MetricsTool(scpi::ListenAddress where, const COMMIO& channel, const ConfigRecord& config)
    : where_(std::move(where)), channel_(channel), config_(config) {}

bool MetricsTool::Start(const network::Tools& tools, std::ostream& err) {
    server_ = tools.serveHttp(where_, {"metrics"}, Routes(), err);
    return server_ != nullptr;
}

// The route captures this, so the tool must stay in place while a server holds the table.
http::Routes MetricsTool::Routes() {
    return {
        .text = {{std::string(kMetricsPath), kExpositionContentType, [this](const http::Request&) { return Body(); }}}};
}

void MetricsTool::CountReconnect() {
    state_.CountReconnect();
    // A USB binding may have found its adapter under another name.
    labelsFor_.reset();
}

const ExpositionLabels& MetricsTool::Labels() {
    const std::int16_t index = config_[0];
    const std::pair<std::int16_t, std::int16_t> key{index, channel_.CommId};
    // An empty labelsFor_ differs from every key, so the first request and the next after
    // CountReconnect() look the port up anew.
    if (labelsFor_ != key) {
        labelsFor_ = key;
        labels_.version = kProgramVersion;
        labels_.port.clear();
        labels_.device.clear();
        if (NamesPort(index)) {
            labels_.port = PortName(index).toStdString();
            labels_.device = CurrentPort(index).path.toStdString();
        }
    }
    return labels_;
}

std::string MetricsTool::Body() { return ExpositionText(state_.Snapshot(MetricsState::Clock::now()), Labels()); }

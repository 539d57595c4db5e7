#include "app/metrics_tool.h"

#include "diagnostics/diagnose.h"
#include "link/commio.h"
#include "link/port_table.h"
#include "protocol/config.h"
#include "zeltrik_version.h"

namespace {

std::string HostText(const QHostAddress& address) {
    const std::string text = address.toString().toStdString();
    return address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + text + "]" : text;
}

}  // namespace

bool ReachableFromElsewhere(const QHostAddress& address) { return !address.isLoopback(); }

MetricsTool::MetricsTool(scpi::ListenAddress where, const COMMIO& channel, const ConfigRecord& config)
    : where_(std::move(where)), channel_(channel), config_(config), server_([this] { return Body(); }) {}

bool MetricsTool::Start(std::ostream& err) {
    const auto resolved = scpi::ResolveListenAddress(where_.address);
    if (const auto* why = std::get_if<std::string>(&resolved)) {
        Diagnose("cannot serve metrics on " + where_.address + ":" + std::to_string(where_.port) + ": " + *why, err);
        return false;
    }
    // A name may resolve to addresses of other machines too: the first one here serves.
    QHostAddress address;
    bool listening = false;
    for (const std::string& host : std::get<std::vector<std::string>>(resolved)) {
        address = QHostAddress(QString::fromStdString(host));
        if ((listening = server_.Listen(where_.port, address))) break;
    }
    if (!listening) {
        Diagnose(server_.ErrorString().toStdString(), err);
        return false;
    }
    const std::string at = HostText(address) + ":" + std::to_string(server_.Port());
    Diagnose("metrics on " + at, err);
    if (ReachableFromElsewhere(address))
        Diagnose(at + " is not loopback: anyone who can reach it can read the supply's readings", err);
    return true;
}

void MetricsTool::CountReconnect() {
    state_.CountReconnect();
    // A USB binding may have found its adapter under another name.
    labelsFor_.reset();
}

const ExpositionLabels& MetricsTool::Labels() {
    const std::int16_t index = config_[0];
    const std::pair<std::int16_t, std::int16_t> key{index, channel_.CommId};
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

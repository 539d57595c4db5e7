// The tools on the supply session that a run has with its panel or without:
// the SCPI gateway, the VXI-11 server, the metrics, the web, the audit trail, the MQTT
// broker, the port bindings and the reconnect, the end on a signal and the
// supply's lines on the terminal. The window adds its own (the menu, the trend,
// the windows) beside them.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/metrics_tool.h"
#include "app/mqtt_tool.h"
#include "app/output_off.h"
#include "app/sequence_tool.h"
#include "app/supply_log.h"
#include "app/web_tool.h"
#include "audit/audit_trail.h"
#include "network/network_tools.h"
#include "protocol/config.h"
#include "readings/readings.h"
#include "reconnect/reconnect_timer.h"
#include "scpi/instrument.h"
#include "signals/close_on_signals.h"

namespace owl {
class ToolkitServices;
}
namespace sequence {
class SequenceController;
}
namespace supply {
class SupplySession;
}

class SessionTools {
public:
    // config: the configuration record in force, which Setup may change.
    // options: the audit's file is taken from it at the start.
    SessionTools(supply::SupplySession& session, const ConfigRecord& config, owl::ToolkitServices& toolkit,
                 CommandLine& options);

    // Before the first poll: false, having said why, when the run cannot
    // serve what it was asked. endProgram runs on a signal.
    bool Start(std::function<void()> endProgram);
    // The gateway's clients see whether a test sequence runs. After Start.
    void Watch(sequence::SequenceController& sequences);
    // Called for every send that failed, reported or not.
    void SendFailed();
    // After each of the poll's cycles, answered or not.
    void AfterCycle();
    // The program is ending: the output goes off now when it is asked to.
    // False while that cannot be done yet: ask again.
    bool ReadyToEnd() { return !outputOff_ || outputOff_->ReadyToEnd(); }
    // One poll cycle at the period the run starts with.
    std::chrono::milliseconds PollCycle() const { return pollCycle_; }
    // What the network servers share, while one is on; none before Start.
    scpi::Instrument* Instrument() { return instrument_ ? &*instrument_ : nullptr; }

private:
    // The network tools' module when a tool of it was asked for and it loads.
    const network::Tools* NetworkToolsAsked() const;
    // False, having said why, when a tool asked for cannot serve.
    bool StartNetworkTools(const network::Tools& tools);

    supply::SupplySession& session_;
    const ConfigRecord& config_;
    owl::ToolkitServices& toolkit_;
    CommandLine& options_;
    std::chrono::milliseconds pollCycle_{0};
    std::optional<ReconnectTimer> reconnect_;
    std::optional<CloseOnSignals> signals_;
    SupplyLog supplyLog_{std::cerr};
    std::optional<AuditTrail> audit_;
    std::optional<MetricsTool> metrics_;
    // After the metrics, whose routes it may serve.
    std::optional<WebTool> web_;
    std::optional<MqttTool> mqtt_;
    std::optional<OutputOff> outputOff_;
    // What the servers took, as the page and the announcing tell it.
    network::OfferedPorts offered_;
    // Last, so that they go first: their clients' commands wait in the session.
    std::optional<scpi::Instrument> instrument_;
    std::unique_ptr<network::Listener> scpi_;
    std::unique_ptr<network::Listener> vxi11_;
    // After the servers, with the ports they took.
    std::unique_ptr<network::Announcing> announcing_;
    // Ties the sequences' state to the instrument while both are there.
    QObject sequenceWatch_;
};

// The run asked for on the command line, as the sequence tool takes it.
std::optional<SequenceFromStart> SequenceToRun(std::optional<SequenceOption> option, bool headless);

/*
 * Sets up what works beside the supply session during a run, as the command line asks: audit,
 * limits, watchdog, network servers, reconnecting, logging and MQTT. Start builds these in order
 * of need and registers readings observers that feed them from then on; a false return means the
 * run must end. Watch has to follow Start, which makes the instrument it reports to, and so does
 * AfterCycle, which uses the reconnect tool made there.
 */
#include "app/session_tools.h"

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include "app/web_facts.h"
#include "audit/journal_stream.h"
#include "diagnostics/diagnose.h"
#include "link/port_table.h"
#include "modules/module_loader.h"
#include "ports/bindings_file.h"
#include "protocol/config.h"
#include "sequence/sequence_controller.h"
#include "supply/supply_session.h"
#include "zeltrik_version.h"

SessionTools::SessionTools(supply::SupplySession& session, const ConfigRecord& config, owl::ToolkitServices& toolkit,
                           CommandLine& options)
    : session_(session), config_(config), toolkit_(toolkit), options_(options) {}

bool SessionTools::Start(std::function<void()> endProgram) {
    // Before anything can ask for a change.
    if (options_.auditFile)
        audit_.emplace(std::move(options_.auditFile), session_, std::cerr, StandardErrorIsJournal());
    session_.SetMaxima(options_.maxima);
    session_.SetSlew(options_.slew);
    outputOff_.emplace(session_, options_.outputOffAtStart, options_.outputOffAtExit);
    if (options_.watchdog) {
        session_.Watchdog().SetDelay(*options_.watchdog);
        session_.Watchdog().SetEnabled(true, session_.Now());
    }
    // Null both when no network option was given and when the module could not be loaded; a run
    // with a panel goes on in either case.
    const network::Tools* network = NetworkToolsAsked();
    const mqtt::Tools* broker = options_.mqtt ? LoadMqttTools("--mqtt", std::cerr) : nullptr;
    // Headless, what could not be loaded may have been all that was asked for.
    if (options_.headless && options_.record.empty() && !options_.sequence && !network && !broker) return false;
    if (network && !StartNetworkTools(*network)) return false;
    SetBindingsInForce(LoadBindingsOrWarn(BindingsFilePath(), std::cerr));
    reconnect_.emplace(session_, config_, toolkit_, std::cerr);
    signals_.emplace(std::move(endProgram));
    // metrics_ is built in StartNetworkTools, so this has to come after it.
    if (metrics_) reconnect_->OnReopened([this] { metrics_->CountReconnect(); });
    std::int16_t stored[2] = {kDefaultPortIndex, kDefaultPeriodIndex};
    // The loop's own read tells of a file it cannot take; this one is quiet.
    std::ostream quiet(nullptr);
    // The result counts bytes, not words: NoPortNote prints that many bytes of stored, and gives
    // no note for 0 or less.
    const int read = ReadConfigFile(kConfigFileName, stored, quiet);
    if (const auto note = NoPortNote(stored, read)) Diagnose(*note);
    // The period the loop puts in force.
    pollCycle_ = std::chrono::milliseconds(UpdatePeriodMs(read > 0 ? kStoredPeriodIndex : kDefaultPeriodIndex));
    session_.AddReadingsObserver(
        [this](const Readings& r) { supplyLog_.Observe(r, config_[0], session_.Channel().NeverOpened()); });
    if (metrics_) session_.AddReadingsObserver([this](const Readings& r) { metrics_->Observe(r); });
    if (web_) session_.AddReadingsObserver([this](const Readings& r) { web_->Observe(r); });
    if (broker) {
        // Looks the holder up at each call instead of keeping a copy. Without --scpi or --vxi11
        // there is no instrument, and so no holder.
        const auto lockHolder = [this]() -> std::optional<std::string> {
            return instrument_ ? instrument_->Clients().Holder() : std::nullopt;
        };
        mqtt_.emplace(*broker, *options_.mqtt, MqttId(*options_.mqtt, stored[0]), session_, lockHolder, std::cerr);
        session_.AddReadingsObserver([this](const Readings& r) { mqtt_->Observe(r); });
        mqtt_->Start();
    }
    return true;
}

void SessionTools::Watch(sequence::SequenceController& sequences) {
    // Without a SCPI or VXI-11 server there is no instrument to tell about a running sequence.
    if (!instrument_) return;
    scpi::Instrument* instrument = &*instrument_;
    // sequenceWatch_ is the connection's context: when it is destroyed Qt drops the connection,
    // and the captured pointer is no longer used.
    QObject::connect(&sequences, &sequence::SequenceController::changed, &sequenceWatch_,
                     [instrument, &sequences] { instrument->SetSequenceRunning(sequences.Active()); });
}

// ZELTRIK_NETWORK_MODULE_NAME comes from the build: the module's file name.
const network::Tools* SessionTools::NetworkToolsAsked() const {
    // The module is loaded only when one of its four options asks for it, so other runs do without
    // the file.
    if (!options_.metrics && !options_.web && !options_.scpi && !options_.vxi11) return nullptr;
    QString why;
    const auto tools =
        LoadModuleEntry<network::ToolsFunction>(QStringLiteral(ZELTRIK_NETWORK_MODULE_NAME), network::kToolsName, why);
    if (tools) return tools();
    std::vector<std::string> named;
    for (const auto& [given, option] :
         {std::pair{options_.scpi.has_value(), "--scpi"}, std::pair{options_.vxi11.has_value(), "--vxi11"},
          std::pair{options_.metrics.has_value(), "--metrics"}, std::pair{options_.web.has_value(), "--web"}})
        if (given) named.push_back(option);
    std::string asked;
    // Three names join as "--scpi, --vxi11 and --web", two as "--scpi and --web".
    for (std::size_t i = 0; i < named.size(); ++i)
        asked += (i == 0 ? "" : i + 1 == named.size() ? " and " : ", ") + named[i];
    Diagnose(asked + ": the network tools cannot be loaded: " + why.toStdString());
    return nullptr;
}

bool SessionTools::StartNetworkTools(const network::Tools& tools) {
    if (options_.metrics) metrics_.emplace(*options_.metrics, session_.Channel(), config_);
    if (options_.web)
        web_.emplace(*options_.web, [this] { return RunFacts(session_, config_, Instrument(), offered_); });
    // On one port, one server serves both.
    const bool shared = metrics_ && web_ && web_->Shares(*metrics_);
    if (metrics_ && !shared && !metrics_->Start(tools, std::cerr)) return false;
    if (web_ && !web_->Start(tools, std::cerr, shared ? &*metrics_ : nullptr)) return false;
    // Both protocols get this one instrument, so they work on the same client list.
    if (options_.scpi || options_.vxi11) instrument_.emplace(session_, kProgramVersion);
    if (options_.scpi) {
        scpi_ = tools.serveScpi(*instrument_, *options_.scpi, options_.scpiIdle);
        // Found out before the first poll, while a script still waits for the line.
        if (!scpi_) return false;
    }
    if (options_.vxi11) {
        vxi11_ = tools.serveVxi11(*instrument_, *options_.vxi11);
        // Beside the SCPI gateway the run goes on without it; alone it has nothing to serve.
        if (!vxi11_ && !scpi_) return false;
    }
    // The facts callback given to web_ reads offered_ when it is called, so ports filled in here
    // still reach it.
    if (web_) offered_.web = web_->Port();
    if (scpi_) offered_.scpi = scpi_->Port();
    // VXI-11 clients find the link's port through the portmapper, which the record names.
    if (vxi11_) offered_.vxi11 = network::kPortmapperPort;
    // Metrics alone are not announced.
    if (options_.announce && (offered_.scpi || offered_.vxi11 || offered_.web))
        announcing_ = tools.announce({offered_, NameOf(config_[0]), kProgramVersion});
    return true;
}

void SessionTools::SendFailed() {
    if (metrics_) metrics_->CountTxError();
}

void SessionTools::AfterCycle() { reconnect_->AfterCycle(); }

std::optional<SequenceFromStart> SequenceToRun(std::optional<SequenceOption> option, bool headless) {
    // No option means no sequence. The name is the last part of the file's path, and headless sets
    // the two closing flags to opposite values.
    if (!option) return std::nullopt;
    return SequenceFromStart{QFileInfo(QFile::decodeName(option->file.c_str())).fileName().toStdString(),
                             std::move(option->steps), option->repeat, headless, !headless};
}

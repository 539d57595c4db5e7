#include "app/session_tools.h"

#include <iostream>
#include <utility>

#include <QFile>
#include <QFileInfo>

#include "app/scpi_tool.h"
#include "diagnostics/diagnose.h"
#include "link/port_table.h"
#include "ports/bindings_file.h"
#include "protocol/config.h"
#include "supply/supply_session.h"
#include "zeltrik_version.h"

SessionTools::SessionTools(supply::SupplySession& session, const ConfigRecord& config, owl::ToolkitServices& toolkit,
                           const CommandLine& options)
    : session_(session), config_(config), toolkit_(toolkit), options_(options) {}

bool SessionTools::Start(std::function<void()> endProgram) {
    session_.SetMaxima(options_.maxima);
    session_.SetSlew(options_.slew);
    outputOff_.emplace(session_, options_.outputOffAtStart, options_.outputOffAtExit);
    if (options_.watchdog) {
        session_.Watchdog().SetDelay(*options_.watchdog);
        session_.Watchdog().SetEnabled(true, session_.Now());
    }
    if (options_.metrics) {
        metrics_.emplace(*options_.metrics, session_.Channel(), config_);
        if (!metrics_->Start(std::cerr)) return false;
    }
    if (options_.scpi) {
        instrument_.emplace(session_, kProgramVersion);
        scpi_ = StartScpiGateway(*instrument_, *options_.scpi, options_.scpiIdle);
        // Found out before the first poll, while a script still waits for the line.
        if (!scpi_) return false;
    }
    SetBindingsInForce(LoadBindingsOrWarn(BindingsFilePath(), std::cerr));
    reconnect_.emplace(session_, config_, toolkit_, std::cerr);
    signals_.emplace(std::move(endProgram));
    if (metrics_) reconnect_->OnReopened([this] { metrics_->CountReconnect(); });
    std::int16_t stored[2] = {kDefaultPortIndex, kDefaultPeriodIndex};
    // The loop's own read tells of a file it cannot take; this one is quiet.
    std::ostream quiet(nullptr);
    const int read = ReadConfigFile(kConfigFileName, stored, quiet);
    if (const auto note = NoPortNote(stored, read)) Diagnose(*note);
    // The period the loop puts in force.
    pollCycle_ = std::chrono::milliseconds(UpdatePeriodMs(read > 0 ? kStoredPeriodIndex : kDefaultPeriodIndex));
    session_.AddReadingsObserver(
        [this](const Readings& r) { supplyLog_.Observe(r, config_[0], session_.Channel().NeverOpened()); });
    if (metrics_) session_.AddReadingsObserver([this](const Readings& r) { metrics_->Observe(r); });
    return true;
}

void SessionTools::SendFailed() {
    if (metrics_) metrics_->CountTxError();
}

void SessionTools::AfterCycle() { reconnect_->AfterCycle(); }

std::optional<SequenceFromStart> SequenceToRun(std::optional<SequenceOption> option, bool headless) {
    if (!option) return std::nullopt;
    return SequenceFromStart{QFileInfo(QFile::decodeName(option->file.c_str())).fileName().toStdString(),
                             std::move(option->steps), option->repeat, headless, !headless};
}

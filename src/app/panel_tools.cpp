#include "app/panel_tools.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include "app/app.h"
#include "app/metrics_tool.h"
#include "app/qt_platform.h"
#include "app/scpi_tool.h"
#include "app/sequence_tool.h"
#include "app/supply_log.h"
#include "config/config.h"
#include "diagnostics/diagnose.h"
#include "menu/about_box.h"
#include "menu/file_prompts.h"
#include "menu/panel_menu.h"
#include "panel/zeltrik.h"
#include "ports/bindings_file.h"
#include "ports/ports_dialog.h"
#include "reconnect/reconnect_timer.h"
#include "record/record_tool.h"
#include "signals/close_on_signals.h"
#include "trend/trend_tool.h"

using namespace owl;

namespace {

// Once the quit request is out the frame may be gone already.
void AskToEnd() {
    Toolkit().Post([] {
        if (!Toolkit().QuitPosted()) MyWin->CloseWindow();
    });
}

std::optional<SequenceFromStart> SequenceToRun(std::optional<SequenceOption> option, bool headless) {
    if (!option) return std::nullopt;
    return SequenceFromStart{QFileInfo(QFile::decodeName(option->file.c_str())).fileName().toStdString(),
                             std::move(option->steps), option->repeat, headless, !headless};
}

// The tools attach once the panel's window exists, before the first tick.
class PanelWithTools : public HelloApp {
public:
    explicit PanelWithTools(CommandLine options) : options_(std::move(options)) {}

protected:
    void InitMainWindow() override {
        HelloApp::InitMainWindow();
        if (!options_.headless) return;
        // Shown to Qt, so that everything runs as with the window, but never
        // put on a screen: no platform window, no backing store, no painting.
        MyWin->Create();
        MyWin->GetHandle()->setAttribute(Qt::WA_DontShowOnScreen);
    }

    int MessageLoop() override {
        // Before the first poll: a run that cannot serve what it was asked to ends.
        if (options_.metrics) {
            metrics_.emplace(*options_.metrics);
            if (!metrics_->Start(std::cerr)) return kUsageError;
            MyDialog->OnTxFailure([this] { metrics_->CountTxError(); });
        }
        if (options_.scpi) {
            scpi_ = StartScpiGateway(Session, *options_.scpi);
            // Found out before the first poll, while a script still waits for the line.
            if (!scpi_) return kUsageError;
        }
        QWidget* surface = MyDialog->GetHandle();
        menu_.emplace(surface);
        menu_->Add(QStringLiteral("About"), QKeySequence(), [surface] { ShowAbout(surface); });
        menu_->Add(QStringLiteral("Ports…"), QKeySequence(Qt::CTRL | Qt::Key_P),
                   [surface] { RunPortsDialog(surface); });
        SetBindingsInForce(LoadBindingsOrWarn(BindingsFilePath(), std::cerr));
        reconnect_.emplace(std::cerr);
        signals_.emplace(AskToEnd);
        if (metrics_) reconnect_->OnReopened([this] { metrics_->CountReconnect(); });
        record_.emplace(*menu_, surface, UserFilePrompts(), std::move(options_.recordFile));
        trend_.emplace(*menu_, surface, UserFilePrompts(), options_.trend);
        std::int16_t stored[2] = {kDefaultPortIndex, kDefaultPeriodIndex};
        // The loop's own read below tells of a file it cannot take; this one is quiet.
        std::ostream quiet(nullptr);
        const int read = ReadConfigFile(kConfigFileName, stored, quiet);
        if (const auto note = NoPortNote(stored, read)) Diagnose(*note);
        // The period the loop below puts in force.
        const auto pollCycle =
            std::chrono::milliseconds(UpdatePeriodMs(read > 0 ? kStoredPeriodIndex : kDefaultPeriodIndex));
        sequence_.emplace(
            *menu_, surface, Session, sequence::UserSequencePrompts(), pollCycle,
            [this] { return record_->RecordingPath(); }, SequenceToRun(std::move(options_.sequence), options_.headless),
            AskToEnd, std::cout);
        MyDialog->AddObserver([this](const PanelSnapshot& s) {
            record_->Observe(s);
            trend_->Observe(s);
            supplyLog_.Observe(s, ConfigData[0]);
            if (scpi_) scpi_->Observe(s);
            if (metrics_) metrics_->Observe(s);
            reconnect_->AfterCycle();
        });
        const int status = HelloApp::MessageLoop();
        return sequence_->ExitStatus().value_or(status);
    }

public:
    // Every way the panel ends comes here before the quit request, while the
    // port is open and a send still goes out.
    bool CanClose() override {
        if (sequence_ && !sequence_->ReadyToEnd()) {
            // A send is going on: asked again once it is out.
            AskToEnd();
            return false;
        }
        return HelloApp::CanClose();
    }

private:
    CommandLine options_;
    std::optional<PanelMenu> menu_;
    std::optional<ReconnectTimer> reconnect_;
    std::optional<CloseOnSignals> signals_;
    std::optional<RecordTool> record_;
    std::optional<TrendTool> trend_;
    SupplyLog supplyLog_{std::cerr};
    std::optional<SequenceTool> sequence_;
    std::optional<MetricsTool> metrics_;
    // Last, so that it goes first: its clients' commands wait in the panel.
    std::unique_ptr<scpi::Gateway> scpi_;
};

}  // namespace

std::unique_ptr<HelloApp> MakePanelWithTools(CommandLine options) {
    return std::make_unique<PanelWithTools>(std::move(options));
}

int ProgramMain(int argc, char** argv, const std::function<void()>& atStart) {
    ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
    if (!parsed.run) return parsed.exitStatus;
    const bool headless = parsed.run->headless;
    return RunOnQt(
        argc, argv,
        [&](int, char**) {
            if (atStart) atStart();
            return MakePanelWithTools(std::move(*parsed.run))->Run();
        },
        headless);
}

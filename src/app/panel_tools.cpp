#include "app/panel_tools.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/metrics_tool.h"
#include "app/qt_platform.h"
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

namespace {

// The tools attach once the panel's window exists, before the first tick.
class PanelWithTools : public HelloApp {
public:
    explicit PanelWithTools(CommandLine options) : options_(std::move(options)) {}

protected:
    int MessageLoop() override {
        // Before the first poll: a run that cannot serve what it was asked to ends.
        if (options_.metrics) {
            metrics_.emplace(*options_.metrics);
            if (!metrics_->Start(std::cerr)) return kUsageError;
            MyDialog->OnTxFailure([this] { metrics_->CountTxError(); });
        }
        QWidget* surface = MyDialog->GetHandle();
        menu_.emplace(surface);
        menu_->Add(QStringLiteral("About"), QKeySequence(), [surface] { ShowAbout(surface); });
        menu_->Add(QStringLiteral("Ports…"), QKeySequence(Qt::CTRL | Qt::Key_P),
                   [surface] { RunPortsDialog(surface); });
        SetBindingsInForce(LoadBindingsOrWarn(BindingsFilePath(), std::cerr));
        reconnect_.emplace(std::cerr);
        if (metrics_) reconnect_->OnReopened([this] { metrics_->CountReconnect(); });
        // Once the quit request is out the frame may be gone already.
        signals_.emplace([] {
            Toolkit().Post([] {
                if (!Toolkit().QuitPosted()) MyWin->CloseWindow();
            });
        });
        record_.emplace(*menu_, surface, UserFilePrompts(), std::move(options_.recordFile));
        trend_.emplace(*menu_, surface, UserFilePrompts(), options_.trend);
        MyDialog->AddObserver([this](const PanelSnapshot& s) {
            record_->Observe(s);
            trend_->Observe(s);
            if (metrics_) metrics_->Observe(s);
            reconnect_->AfterCycle();
        });
        return HelloApp::MessageLoop();
    }

private:
    CommandLine options_;
    std::optional<PanelMenu> menu_;
    std::optional<ReconnectTimer> reconnect_;
    std::optional<CloseOnSignals> signals_;
    std::optional<RecordTool> record_;
    std::optional<TrendTool> trend_;
    std::optional<MetricsTool> metrics_;
};

}  // namespace

std::unique_ptr<HelloApp> MakePanelWithTools(CommandLine options) {
    return std::make_unique<PanelWithTools>(std::move(options));
}

int ProgramMain(int argc, char** argv, const std::function<void()>& atStart) {
    ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
    if (!parsed.run) return parsed.exitStatus;
    return RunOnQt(argc, argv, [&](int, char**) {
        if (atStart) atStart();
        return MakePanelWithTools(std::move(*parsed.run))->Run();
    });
}

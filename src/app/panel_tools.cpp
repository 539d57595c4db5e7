#include "app/panel_tools.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/headless_run.h"
#include "app/qt_platform.h"
#include "app/sequence_tool.h"
#include "app/session_tools.h"
#include "clients/clients_tool.h"
#include "menu/about_box.h"
#include "menu/file_prompts.h"
#include "menu/panel_menu.h"
#include "panel/zeltrik.h"
#include "ports/ports_dialog.h"
#include "record/record_tool.h"
#include "trend/trend_tool.h"

using namespace owl;

namespace {

// The tools attach once the panel's window exists, before the first tick.
class PanelWithTools : public HelloApp {
public:
    PanelWithTools(CommandLine options, CommPort& port, ToolkitServices& toolkit)
        : HelloApp(port, toolkit), options_(std::move(options)) {}

protected:
    int MessageLoop() override {
        // Before the first poll: a run that cannot serve what it was asked to ends.
        if (!tools_.Start([this] { AskToEnd(); })) return kUsageError;
        MyDialog->OnTxFailure([this] { tools_.SendFailed(); });
        QWidget* surface = MyDialog->GetHandle();
        menu_.emplace(surface);
        menu_->Add(QStringLiteral("About"), QKeySequence(), [surface] { ShowAbout(surface); });
        menu_->Add(QStringLiteral("Ports…"), QKeySequence(Qt::CTRL | Qt::Key_P),
                   [surface] { RunPortsDialog(surface); });
        record_.emplace(*menu_, surface, UserFilePrompts(), std::move(options_.recordFile));
        trend_.emplace(*menu_, surface, UserFilePrompts(), options_.trend);
        sequence_.emplace(
            *menu_, surface, Session, sequence::UserSequencePrompts(), tools_.PollCycle(),
            [this] { return record_->RecordingPath(); }, SequenceToRun(std::move(options_.sequence), false),
            [this] { AskToEnd(); }, std::cout);
        tools_.Watch(sequence_->Controller());
        Session.AddReadingsObserver([this](const PanelSnapshot& s) { record_->Observe(s); });
        Session.AddReadingsObserver([this](const PanelSnapshot& s) { trend_->Observe(s); });
        MyDialog->AddObserver([this](const PanelSnapshot&) { tools_.AfterCycle(); });
        if (scpi::Instrument* instrument = tools_.Instrument())
            clients_.emplace(*menu_, surface, instrument->Clients());
        const int status = HelloApp::MessageLoop();
        return sequence_->ExitStatus().value_or(status);
    }

public:
    // Every way the panel ends comes here before the quit request, while the
    // port is open and a send still goes out.
    bool CanClose() override {
        if ((sequence_ && !sequence_->ReadyToEnd()) || !tools_.ReadyToEnd()) {
            // A send is going on: asked again once it is out.
            AskToEnd();
            return false;
        }
        return HelloApp::CanClose();
    }

private:
    // Once the quit request is out the frame may be gone already.
    void AskToEnd() {
        Services.Post([this] {
            if (!Services.QuitPosted()) MyWin->CloseWindow();
        });
    }

    CommandLine options_;
    std::optional<PanelMenu> menu_;
    std::optional<RecordTool> record_;
    std::optional<TrendTool> trend_;
    std::optional<SequenceTool> sequence_;
    SessionTools tools_{Session, ConfigData, Services, options_};
    // After the tools, so that its window goes before the clients it shows.
    std::optional<ClientsTool> clients_;
};

}  // namespace

std::unique_ptr<HelloApp> MakePanelWithTools(CommandLine options, CommPort& port, ToolkitServices& toolkit) {
    return std::make_unique<PanelWithTools>(std::move(options), port, toolkit);
}

int ProgramMain(int argc, char** argv, const std::function<void()>& atStart) {
    ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
    if (!parsed.run) return parsed.exitStatus;
    if (parsed.run->headless)
        return RunHeadless(argc, argv, [&](const Platform& platform) {
            if (atStart) atStart();
            return HeadlessRun(std::move(*parsed.run), platform.ports, platform.toolkit).Run();
        });
    return RunOnQt(argc, argv, [&](const Platform& platform) {
        if (atStart) atStart();
        return MakePanelWithTools(std::move(*parsed.run), platform.ports, platform.toolkit)->Run();
    });
}

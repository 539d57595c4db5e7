#include "app/panel_tools.h"

#include <optional>

#include "app/app.h"
#include "menu/about_box.h"
#include "menu/file_prompts.h"
#include "menu/panel_menu.h"
#include "panel/zeltrik.h"
#include "record/record_tool.h"
#include "trend/trend_tool.h"

namespace {

// The tools attach once the panel's window exists, before the first tick.
class PanelWithTools : public HelloApp {
public:
    explicit PanelWithTools(const CommandLine& options) : options_(options) {}

protected:
    int MessageLoop() override {
        QWidget* surface = MyDialog->GetHandle();
        menu_.emplace(surface);
        menu_->Add(QStringLiteral("About"), QKeySequence(), [surface] { ShowAbout(surface); });
        record_.emplace(*menu_, surface, UserFilePrompts(), options_.record);
        trend_.emplace(*menu_, surface, UserFilePrompts(), options_.trend);
        MyDialog->AddObserver([this](const PanelSnapshot& s) {
            record_->Observe(s);
            trend_->Observe(s);
        });
        return HelloApp::MessageLoop();
    }

private:
    CommandLine options_;
    std::optional<PanelMenu> menu_;
    std::optional<RecordTool> record_;
    std::optional<TrendTool> trend_;
};

}  // namespace

int RunPanel(const CommandLine& options) {
    PanelWithTools app(options);
    return app.Run();
}

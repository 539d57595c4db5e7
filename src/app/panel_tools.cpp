#include "app/panel_tools.h"

#include <optional>

#include "app/app.h"
#include "menu/about_box.h"
#include "menu/panel_menu.h"
#include "panel/zeltrik.h"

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
        return HelloApp::MessageLoop();
    }

private:
    CommandLine options_;
    std::optional<PanelMenu> menu_;
};

}  // namespace

int RunPanel(const CommandLine& options) {
    PanelWithTools app(options);
    return app.Run();
}

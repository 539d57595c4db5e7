// The "Clients…" entry of the whole program in this process, on the simulator:
// there while the gateway serves, and only then.
#include <QAction>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/panel_tools.h"
#include "e2e/panel_run.h"
#include "e2e/sim_process.h"
#include "fakes/scoped_env.h"
#include "modules/module_loader.h"
#include "panel/zeltrik.h"
#include "resources/panel_1001.h"

namespace {

// PanelRun is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class ClientsEntry : public PanelRun, public ::testing::WithParamInterface<bool> {
protected:
    // Has to stay above device_, whose initialiser asks the simulator for its device.
    SimProcess sim{dir.path()};

private:
    ScopedEnv device_{"ZELTRIK_COM2", sim.Device().toLocal8Bit()};
};

TEST_P(ClientsEntry, IsOnThePanelsMenuOnlyWhileTheGatewayServes) {
    SetModuleFolders({QStringLiteral(ZELTRIK_BUILT_MODULES)});
    CommandLine options;
    if (GetParam()) options.scpi = scpi::ListenAddress{"127.0.0.1", 0, true};
    app = MakePanelWithTools(std::move(options), port, services);
    // Tells a step that never ran from a menu without the entry. Starting at 0, the case without a
    // gateway would pass even if the panel never came online.
    int entries = -1;
    RunWith({{[&] { return owl::IsWindowEnabled(Control(kIdLampOnline)); },
              [&] {
                  entries = 0;
                  for (const QAction* action : app->MyDialog->GetHandle()->actions())
                      entries += action->text() == QStringLiteral("Clients…") ? 1 : 0;
                  Click(kIdKeyExit);
              }}});
    EXPECT_EQ(entries, GetParam() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Scpi, ClientsEntry, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Serving" : "NotServing"; });

}  // namespace

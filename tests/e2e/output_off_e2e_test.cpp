// The whole program in this process on the simulator, with the output to go
// off at its end: however the panel ends, the output key goes out before the
// port closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panel_tools.h"
#include "e2e/panel_run.h"
#include "e2e/sim_process.h"
#include "fakes/scoped_env.h"
#include "resources/panel_1001.h"

using namespace owl;

namespace {

struct EndingCase {
    const char* name;
    bool byExitKey;  // else the window is closed
};

class OutputOffAtExit : public PanelRun, public testing::WithParamInterface<EndingCase> {
protected:
    OutputOffAtExit() {
        CommandLine options;
        options.outputOffAtExit = true;
        app = MakePanelWithTools(std::move(options), port, services);
    }

    SimProcess sim{dir.path()};

private:
    ScopedEnv device_{"ZELTRIK_COM2", sim.Device().toLocal8Bit()};
};

TEST_P(OutputOffAtExit, SendsTheOutputKeyBeforeThePortCloses) {
    const int status = RunWith({{[&] { return IsWindowEnabled(Control(kIdLampOnline)); },
                                 [&] {
                                     if (GetParam().byExitKey) return Click(kIdKeyExit);
                                     app->MyWin->CloseWindow();
                                 }}});
    EXPECT_EQ(status, 1);
    WaitUntil([&] { return !sim.Commands().empty(); }, 3000);
    EXPECT_EQ(sim.Commands(), std::vector<std::string>{"KO"});
}

INSTANTIATE_TEST_SUITE_P(Endings, OutputOffAtExit,
                         testing::Values(EndingCase{"ExitKey", true}, EndingCase{"WindowClosed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// "Exit" clicked while a query's byte waits for room on a line that takes no
// more: the wait hands the quit request on and the program ends as always.
#include <gtest/gtest.h>

#include "e2e/panel_run.h"
#include "fakes/scoped_env.h"
#include "fakes/test_terminal.h"
#include "link/commio.h"
#include "resources/panel_1001.h"

namespace {

class ExitWhileWaiting : public PanelRun {
protected:
    TestTerminal terminal;

private:
    ScopedEnv device_{"ZELTRIK_COM2", terminal.SlavePath()};
};

TEST_F(ExitWhileWaiting, EndsWithStatusOneAndThePortClosed) {
    bool waitingAtExit = false;
    const int status = RunWith({
        {[this] { return app->Com2.CommId >= 0; }, [&] { terminal.StopTheLine(); }},
        {[&] { return port.refusals > 0; },
         [&] {
             waitingAtExit = app->Com2.InTXString == 1;
             // A wait that missed the quit request fails the byte at once
             // instead of sitting out the real limit.
             port.AdvanceAtQuit(kTxTimeoutMs + 1000);
             Click(kIdKeyExit);
         }},
    });

    EXPECT_EQ(status, 1);
    EXPECT_TRUE(waitingAtExit);
    EXPECT_EQ(port.failedBytes, 0);
    EXPECT_EQ(app->Com2.CommId, -1);
    EXPECT_TRUE(services.boxes.empty());
}

}  // namespace

// "Exit" clicked while a query's byte waits for room on a line that takes no
// more: the wait hands the quit request on and the program ends as always.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "e2e/panel_run.h"
#include "link/commio.h"
#include "fakes/scoped_env.h"

namespace {

class ExitWhileWaiting : public PanelRun {
protected:
    ExitWhileWaiting() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        device_ = std::make_unique<ScopedEnv>("ZELTRIK_COM2", ptsname(master_));
        // Opened before the panel takes the terminal for itself.
        line_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(line_, 0);
    }
    ~ExitWhileWaiting() override {
        close(line_);
        close(master_);
    }

    // The line takes nothing more, as if the supply held it with flow control.
    void StopTheLine() const { EXPECT_EQ(tcflow(line_, TCOOFF), 0); }

private:
    int master_ = -1;
    int line_ = -1;
    std::unique_ptr<ScopedEnv> device_;
};

TEST_F(ExitWhileWaiting, EndsWithStatusOneAndThePortClosed) {
    bool waitingAtExit = false;
    const int status = RunWith({
        {[] { return Com2.CommId >= 0; }, [&] { StopTheLine(); }},
        {[&] { return port.refusals > 0; },
         [&] {
             waitingAtExit = InTXString == 1;
             Click(130);
         }},
    });

    EXPECT_EQ(status, 1);
    EXPECT_TRUE(waitingAtExit);
    EXPECT_EQ(port.failedBytes, 0);
    EXPECT_EQ(Com2.CommId, -1);
    EXPECT_TRUE(services.boxes.empty());
}

}  // namespace

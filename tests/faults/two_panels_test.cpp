// Two panels started on the same port: the built program holds it, a second
// one runs in this process.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <vector>

#include "e2e/panel_run.h"
#include "e2e/sim_process.h"
#include "link/commio.h"
#include "resources/panel_1001.h"

namespace {

class TwoPanelsFault : public PanelRun {};

TEST_F(TwoPanelsFault, SecondOnTheSamePortReportsTheOpenFailureAndTheFirstKeepsPolling) {
    SimProcess sim(dir.path());
    qputenv("ZELTRIK_COM2", sim.Device().toLocal8Bit());
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(dir.path());
    first.start(ZELTRIK_PATH, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil([&] { return !sim.Queries().empty(); }, 8000));

    std::size_t queriesBefore = 0;
    const int status = RunWith({
        {[&] { return !services.boxes.empty(); }, [&] { queriesBefore = sim.Queries().size(); }},
        {[&] { return sim.Queries().size() >= queriesBefore + 9; }, [&] { Click(kIdKeyExit); }},
    });
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(3000);

    EXPECT_EQ(status, 1);
    // Without a port its first query fails too.
    EXPECT_EQ(services.boxes,
              (std::vector<RecordedBox>{{"Open Com2 Fail !", "Open Rs232 COM Port"}, {kTxErrorText, kTxErrorCaption}}));
}

}  // namespace

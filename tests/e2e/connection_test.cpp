// The connection end to end: the panel gets the simulated supply back after
// it went away, and a signal ends the built program as its frame's close does.
#include <signal.h>

#include <QAction>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "app/panel_tools.h"
#include "e2e/panel_run.h"
#include "e2e/sim_process.h"
#include "fakes/scoped_env.h"
#include "link/commio.h"
#include "panel/zeltrik.h"
#include "reconnect/reconnect.h"
#include "resources/panel_1001.h"

using namespace owl;

namespace {

constexpr int kCycleMs = 10 * 100;  // ten ticks of 100 ms without a configuration file
// What a busy machine may add to starting a process and serving the tries.
constexpr int kSlackMs = 1500;

class Reconnected : public PanelRun {
protected:
    Reconnected() { app = MakePanelWithTools({}, port, services); }

    bool Online() const { return IsWindowEnabled(Control(kIdLampOnline)); }

    // Both simulators of a test are started with this one path, so the panel can find the second
    // where it lost the first. It is declared above device_, which reads it.
    const QString link = dir.filePath("supply");

private:
    ScopedEnv device_{"ZELTRIK_COM2", link.toLocal8Bit()};
};

TEST_F(Reconnected, SupplyStartedAgainOnTheSameLinkIsOnlineWithinTwoSecondsAndACycleWithoutAnotherBox) {
    // Held by pointer so that a step can end the process in the middle of the run and a later one
    // can start another.
    auto sim = std::make_unique<SimProcess>(dir.path(), "first", QStringList{"--link", link});
    const int status = RunWith({
        {[&] { return Online(); }, [&] { sim.reset(); }},
        {[&] { return !Online(); },
         [&] {
             // Started once the panel shows offline, and not sooner. Otherwise the next step could
             // take the lamp left on from the first simulator for a reconnection.
             sim = std::make_unique<SimProcess>(dir.path(), "second", QStringList{"--link", link});
         }},
        {[&] { return Online(); }, [&] { Click(kIdKeyExit); },
         static_cast<int>(kReconnectEveryMs) + kCycleMs + kSlackMs},
    });

    EXPECT_EQ(status, 1);
    // These are the queries of the second simulator, which shows that the lamp came on again
    // through it. The box below is the one for the loss; the tries that follow it must not add
    // more.
    EXPECT_FALSE(sim->Queries().empty());
    EXPECT_EQ(services.boxes, (std::vector<RecordedBox>{{kTxErrorText, kTxErrorCaption}}));
}

TEST_F(Reconnected, SupplyThatWasNotThereAtStartIsFoundAfterTheBox) {
    std::unique_ptr<SimProcess> sim;
    const int status = RunWith({
        {[&] { return !services.boxes.empty(); },
         [&] {
             // Waiting for a box first makes sure that the open at the start has really failed
             // before there is a supply to find.
             sim = std::make_unique<SimProcess>(dir.path(), "late", QStringList{"--link", link});
         }},
        {[&] { return Online(); }, [&] { Click(kIdKeyExit); },
         static_cast<int>(kReconnectEveryMs) + kCycleMs + kSlackMs},
    });

    EXPECT_EQ(status, 1);
    // Guards the index below, which would read past the end of an empty vector.
    ASSERT_FALSE(services.boxes.empty());
    EXPECT_EQ(services.boxes[0], (RecordedBox{"Open Com2 Fail !", "Open Rs232 COM Port"}));
}

TEST_F(Reconnected, PortsEntryIsOnThePanelsContextMenuWithCtrlP) {
    auto sim = std::make_unique<SimProcess>(dir.path(), "sim", QStringList{"--link", link});
    std::vector<QKeySequence> shortcuts;
    RunWith({{[&] { return Online(); },
              [&] {
                  for (const QAction* action : app->MyDialog->GetHandle()->actions())
                      if (action->text() == QStringLiteral("Ports…")) shortcuts.push_back(action->shortcut());
                  Click(kIdKeyExit);
              }}});

    // Comparing the whole list also shows that the entry is there exactly once.
    EXPECT_EQ(shortcuts, std::vector<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_P)});
}

struct SignalCase {
    const char* name;
    int signal;
    bool supplyThere;  // false: the open fails and its box is up when the signal comes
};

class EndedBySignal : public testing::TestWithParam<SignalCase> {};

// Runs the built program as a process of its own, because a signal sent to a panel inside this
// process would hit the test as well.
TEST_P(EndedBySignal, ClosesThePanelWithStatusOne) {
    const SignalCase& c = GetParam();
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess panel;
    // A fatal failure inside the helper returns from the helper alone; this wrapper makes it end
    // the test too.
    ASSERT_NO_FATAL_FAILURE(
        StartPanelBinary(panel, dir.path(), c.supplyThere ? sim.Device() : dir.filePath("nothing")));
    QByteArray err;
    const auto running = [&] {
        // Each read returns just what is new, so the output is added up. The text searched for may
        // arrive in pieces over several polls.
        err += panel.readAllStandardError();
        return c.supplyThere ? sim.Queries().size() >= 9 : err.contains("trying it every");
    };
    ASSERT_TRUE(WaitUntil(running, 8000)) << err.toStdString();

    ::kill(static_cast<pid_t>(panel.processId()), c.signal);

    ASSERT_TRUE(panel.waitForFinished(5000));
    // This is what tells the two ways of ending apart: a program killed by the signal itself would
    // be reported as CrashExit, while one that handles it and returns is a normal exit.
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal,
                         testing::Values(SignalCase{"Interrupt", SIGINT, true}, SignalCase{"Terminate", SIGTERM, true},
                                         SignalCase{"HangUp", SIGHUP, true},
                                         SignalCase{"TerminateDuringTheOpenFailureBox", SIGTERM, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Signals again and again, a millisecond apart, from the first until the
// program has ended: those that come while it ends find its handlers still.
TEST_P(EndedBySignal, AStormOfThemStillEndsItWithStatusOne) {
    const SignalCase& c = GetParam();
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess panel;
    ASSERT_NO_FATAL_FAILURE(
        StartPanelBinary(panel, dir.path(), c.supplyThere ? sim.Device() : dir.filePath("nothing")));
    QByteArray err;
    const auto running = [&] {
        err += panel.readAllStandardError();
        return c.supplyThere ? sim.Queries().size() >= 9 : err.contains("trying it every");
    };
    ASSERT_TRUE(WaitUntil(running, 8000)) << err.toStdString();

    // Taken once in advance, because processId() gives 0 after the program has ended, and kill
    // with 0 would signal the test's own process group.
    const auto pid = static_cast<pid_t>(panel.processId());
    bool ended = false;
    // The wait of one millisecond paces the signals and also notices the end. The loop stops when
    // the program has ended, when a signal can no longer be delivered, or after 5000 rounds.
    for (int i = 0; i < 5000 && !ended && ::kill(pid, c.signal) == 0; ++i) ended = panel.waitForFinished(1);

    // The order matters: waitForFinished returns false for a process already seen to finish, so
    // ended has to be asked first.
    ASSERT_TRUE(ended || panel.waitForFinished(5000));
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 1);
}

}  // namespace

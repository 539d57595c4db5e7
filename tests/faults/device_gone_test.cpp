// The supply's end of the line closes while the panel polls it.
#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/panel_run.h"
#include "e2e/sim_process.h"
#include "link/commio.h"
#include "resources/panel_1001.h"

using namespace owl;

namespace {

class DeviceGoneFault : public PanelRun {};

TEST_F(DeviceGoneFault, MidSendShowsTheOfflineDisplayThenOneBoxAndExitStillWorks) {
    auto sim = std::make_unique<SimProcess>(dir.path());
    qputenv("ZELTRIK_COM2", sim->Device().toLocal8Bit());
    constexpr int kFailingTicks = 3;
    std::string offlineVolts;
    int readsAtFirstFailure = 0;
    // A device that has gone fails each send at once, with no wait on the
    // clock, and the failing poll is reported once however many ticks fail.
    const int status = RunWith({
        {[&] { return Drawn(kIdVoltage).size() == 5 && IsWindowEnabled(Control(kIdLampOnline)); },
         [&] { sim.reset(); }},
        {[&] { return !IsWindowEnabled(Control(kIdLampOnline)); }, [&] { offlineVolts = Drawn(kIdVoltage); }},
        {[&] { return port.failedBytes > 0; }, [&] { readsAtFirstFailure = port.reads; }},
        {[&] { return port.reads >= readsAtFirstFailure + kFailingTicks; }, [&] { Click(kIdKeyExit); }},
    });

    EXPECT_EQ(status, 1);
    EXPECT_EQ(offlineVolts, "00.00");
    EXPECT_GE(port.failedBytes, kFailingTicks);
    EXPECT_EQ(services.boxes, (std::vector<RecordedBox>{{kTxErrorText, kTxErrorCaption}}));
}

// Socket notifications that the event loop delivers.
struct NotificationCount : QObject {
    NotificationCount() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::SockAct) ++count;
        return false;
    }
    long count = 0;
};

// A live line wakes the loop about ten times a tick (replies and written
// bytes); a line whose other end has gone must not wake it without end.
TEST_F(DeviceGoneFault, LeavesTheEventLoopIdle) {
    constexpr int kTicks = 10;
    constexpr long kMaxPerTick = 100;
    auto sim = std::make_unique<SimProcess>(dir.path());
    qputenv("ZELTRIK_COM2", sim->Device().toLocal8Bit());
    NotificationCount notifications;
    long atStart = 0;
    int readsAtStart = 0;
    long overTicks = 0;
    RunWith({
        {[&] { return Drawn(kIdVoltage).size() == 5; }, [&] { sim.reset(); }},
        {[&] { return !IsWindowEnabled(Control(kIdLampOnline)); },
         [&] {
             atStart = notifications.count;
             readsAtStart = port.reads;
         }},
        {[&] { return port.reads >= readsAtStart + kTicks; },
         [&] {
             overTicks = notifications.count - atStart;
             Click(kIdKeyExit);
         }},
    });

    EXPECT_LT(overTicks, kTicks * kMaxPerTick);
}

}  // namespace

// The supply stops reading: the line fills, then the panel's transmit queue,
// and a byte waits at the per-byte limit, which a moved clock lets pass.
#include <fcntl.h>
#include <unistd.h>

#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "e2e/panel_run.h"
#include "e2e/sim_process.h"
#include "link/commio.h"
#include "resources/panel_1001.h"

namespace {

class StallFault : public PanelRun {
protected:
    StallFault() : sim_(dir.path(), "sim", {"--stall"}) {
        qputenv("ZELTRIK_COM2", sim_.Device().toLocal8Bit());
        // Opened before the panel takes the port for itself.
        line_ = open(sim_.Device().toLocal8Bit().constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(line_, 0);
        QObject::connect(&heartbeat_, &QTimer::timeout, [this] { ++beats; });
        heartbeat_.start(10);
    }
    ~StallFault() override { close(line_); }

    // The terminal holds tens of kilobytes before a writer must wait, and takes
    // a few more as it moves them on inside: topping it up from beside the
    // panel saves many minutes of three-byte queries. True once the panel's
    // own queue is full too.
    bool LineAndQueueFull() {
        TopUp();
        return port.refusals > 0;
    }

    int beats = 0;

private:
    void TopUp() const {
        const std::string chunk(4096, 'x');
        ssize_t written;
        do written = write(line_, chunk.data(), chunk.size());
        while (written > 0 || (written < 0 && errno == EINTR));
        EXPECT_EQ(errno, EAGAIN);
    }

    SimProcess sim_;
    int line_ = -1;
    QTimer heartbeat_;
};

// The first byte that the full queue refuses fails once the limit passes; the
// next query meets the same queue, and the user was told once. Each wait is
// held until poll ticks have run inside it, whose sends are refused.
TEST_F(StallFault, AFullQueueFailsABytePastTheLimitWithOneBoxWhileTheWindowLivesOn) {
    constexpr int kNestedTicks = 3;
    int beatsAtFirstRefusal = 0;
    int readsAtRefusal = 0;
    int beatsAtLimit = 0;
    std::size_t boxesBeforeLimit = 0;
    const int status = RunWith({
        {[&] { return LineAndQueueFull(); },
         [&] {
             beatsAtFirstRefusal = beats;
             readsAtRefusal = port.reads;
         }},
        {[&] { return beats > beatsAtFirstRefusal + 10 && port.reads >= readsAtRefusal + kNestedTicks; },
         [&] {
             beatsAtLimit = beats;
             boxesBeforeLimit = services.boxes.size();
             port.Advance(kTxTimeoutMs + 1000);
         }},
        {[&] { return port.failedBytes == 1; }, [&] { port.refusals = 0; }},
        {[&] { return port.refusals > 0; }, [&] { readsAtRefusal = port.reads; }},
        {[&] { return port.reads >= readsAtRefusal + kNestedTicks; }, [&] { port.Advance(kTxTimeoutMs + 1000); }},
        {[&] { return port.failedBytes == 2; }, [&] { Click(kIdKeyExit); }},
    });

    EXPECT_EQ(status, 1);
    EXPECT_EQ(boxesBeforeLimit, 0u);
    EXPECT_GT(beatsAtLimit, beatsAtFirstRefusal);
    EXPECT_EQ(services.boxes, (std::vector<RecordedBox>{{kTxErrorText, kTxErrorCaption}}));
}

}  // namespace

// A controller on a sink that holds each command until the test lets it out,
// a clock the test moves while the controller's own timer runs, and readings
// made by hand.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QTest>

#include "run_fixture.h"
#include "sequence/sequence_controller.h"

namespace sequence_test {

using sequence::SequenceController;

// Lets the event loop run until the condition holds, for at most five seconds.
inline bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > 5000) return false;
        QTest::qWait(5);
    }
    return true;
}

struct ControllerHarness {
    static constexpr auto kCycle = 1s;

    // Lets out every queued command, in order, as the panel would between ticks.
    void Flush() {
        while (!queued.empty()) {
            RunHarness::Queued next = std::move(queued.front());
            queued.erase(queued.begin());
            wire.push_back(next.line);
            next.sent();
        }
    }
    void Cycle() { controller.Observe(Make(supply)); }
    std::vector<std::string> TakeWire() { return std::exchange(wire, {}); }

    CommandSink Sink() {
        return [this](std::string line, std::function<void()> sent) {
            queued.push_back({std::move(line), std::move(sent)});
        };
    }

    std::vector<RunHarness::Queued> queued;
    std::vector<std::string> wire;
    SequenceController::Clock::time_point now{};
    SupplyState supply;
    SequenceController controller{Sink(), kCycle, [this] { return now; }};
};

}  // namespace sequence_test

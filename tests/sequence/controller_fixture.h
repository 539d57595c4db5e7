// A controller on the session over the fake port, a clock the test moves
// while the controller's own timer runs, and the supply's answers set by hand.
#pragma once

#include <functional>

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

struct ControllerHarness : SupplyHarness {
    static constexpr auto kCycle = 1s;

    SequenceController::Clock::time_point now{};
    SequenceController controller{session, kCycle, [this] { return now; }};
};

}  // namespace sequence_test

/*
 * Tests the controller that takes a loaded list of steps through a run on the supply session. Two
 * clocks are at work: dwells are measured on the test's own clock, which moves only when a test
 * adds to it, while the controller's real timer fires only when WaitFor or qWait lets the event
 * loop run. Commands go out and readings come in only through the poll ticks of Cycle and Flush.
 * Most tests therefore repeat one order: start, cycle for the first reading, flush the commands,
 * move the clock, wait for the timer.
 */
#include "sequence/sequence_controller.h"

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "csv/local_time.h"
#include "sequence/run_texts.h"

namespace sequence_test {
namespace {

using sequence::StopReason;
using Lines = std::vector<std::string>;

// Only the voltage is checked. What happens on a failure is left at the step's default, which
// stops the run.
Step Checked(double dwell, double volts, double amps, double minV, double maxV) {
    Step step = MakeStep(dwell, volts, amps);
    step.voltageCheck = {minV, maxV};
    return step;
}

// Records what the controller tells its listeners, in order: a line for each finished step, the
// reason for each stop, and whether everything passed at each finish. An empty list thus proves
// that a signal has not come yet.
class ControllerTest : public testing::Test, public ControllerHarness {
protected:
    ControllerTest() {
        QObject::connect(&controller, &SequenceController::stepFinished, [this](const sequence::StepResult& r) {
            lines.push_back(sequence::StepLine(r, controller.steps().size(), controller.run()->options().repeat));
        });
        QObject::connect(&controller, &SequenceController::stopped,
                         [this](const QString& reason) { reasons.push_back(reason.toStdString()); });
        QObject::connect(&controller, &SequenceController::runFinished,
                         [this](bool allPassed) { finished.push_back(allPassed); });
    }

    // Two cycles: the second one's reading counts for the step now out.
    void FreshCycles() {
        Cycle();
        Cycle();
    }

    Lines lines;
    Lines reasons;
    std::vector<bool> finished;
};

TEST_F(ControllerTest, TicksOnlyWhileAStepRunsAndTellsEachStepAndTheEnd) {
    ASSERT_TRUE(controller.Load({Checked(0.5, 12, 1, 11.5, 12.5), MakeStep(0.2, 5, 0.5)}));
    EXPECT_FALSE(controller.Ticking());
    ASSERT_TRUE(controller.Start(1));
    EXPECT_FALSE(controller.Ticking()) << "no timer before the supply has answered";
    Cycle();
    EXPECT_TRUE(controller.Ticking());
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"SV 12.00", "SI 1.00"}));
    FreshCycles();
    // Moving the clock does nothing by itself; the wait below lets the timer fire, see that the
    // 0.5 s dwell is over and queue the next step.
    now += 500ms;
    ASSERT_TRUE(WaitFor([&] { return session.Waiting() > 0; })) << "the dwell's end is seen by the timer";
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"SV 05.00", "SI 0.50"}));
    now += 200ms;
    ASSERT_TRUE(WaitFor([&] { return !controller.Ticking(); }));
    EXPECT_EQ(controller.run()->StatusText(), "completed, waiting to switch the output off");
    Flush();
    // Taking the KO line also switches the scripted supply's output off, so the next fresh reading
    // can end the run.
    EXPECT_EQ(TakeWire(), (Lines{"KO"}));
    EXPECT_TRUE(finished.empty()) << "not before a reading shows the output off";
    FreshCycles();
    EXPECT_EQ(lines, (Lines{"step 1/2 12.00 V 0.500 A pass", "step 2/2 not checked"}));
    // The second step has no bounds and counts as not checked, which does not keep the run from
    // passing.
    EXPECT_EQ(finished, (std::vector<bool>{true}));
    EXPECT_TRUE(reasons.empty());
    EXPECT_FALSE(controller.Active());
    EXPECT_FALSE(controller.Ticking());
}

// Each command carries the name of its asker. The final KO is still asked for in the name of the
// last step.
TEST_F(ControllerTest, NamesEachCommandByItsFileAndStep) {
    Lines named;
    session.OnChange([&](const supply::Change& change) { named.push_back(change.asker + ": " + change.line); });
    ASSERT_TRUE(controller.Load({MakeStep(0.5, 12, 1), MakeStep(0.2, 5, 0.5)}, "steps.csv"));
    ASSERT_TRUE(controller.Start(1));
    Cycle();
    Flush();
    FreshCycles();
    now += 500ms;
    ASSERT_TRUE(WaitFor([&] { return session.Waiting() > 0; }));
    Flush();
    now += 200ms;
    ASSERT_TRUE(WaitFor([&] { return !controller.Ticking(); }));
    Flush();
    EXPECT_EQ(named, (Lines{"sequence steps.csv step 1: SV 12.00", "sequence steps.csv step 1: SI 1.00",
                            "sequence steps.csv step 2: SV 05.00", "sequence steps.csv step 2: SI 0.50",
                            "sequence steps.csv step 2: KO"}));
}

TEST_F(ControllerTest, WakesOnlyWhenTheRunNeedsTheClock) {
    controller.Load({Checked(0.5, 12, 1, 11.5, 12.5), MakeStep(0.2, 5, 0.5)});
    controller.Start(1);
    Cycle();
    EXPECT_EQ(controller.WakeAt(), std::nullopt) << "the commands are not out yet";
    // Time passes before the commands go out, to show that the dwell counts from their sending and
    // not from the start: the wake time is 500 ms from the new now.
    now += 300ms;
    Flush();
    EXPECT_EQ(controller.WakeAt(), now + 500ms);
    Cycle();
    EXPECT_EQ(controller.WakeAt(), now + 500ms) << "a reading does not move the dwell's end";
    now += 500ms;
    // Only one cycle has ended since the commands went out, and its reading does not count for
    // this step. With the dwell over, the check has nothing to judge, so the run waits up to 2 s
    // more for a reading; the next cycle brings it.
    ASSERT_TRUE(WaitFor([&] { return controller.WakeAt() == now + 2s; })) << "waiting for a reading";
    Cycle();
    EXPECT_EQ(controller.WakeAt(), std::nullopt) << "checked; the next step's commands are queued";
    ASSERT_EQ(lines.size(), 1u);
    controller.Stop();
    EXPECT_EQ(controller.WakeAt(), std::nullopt);
}

// On the real clock: the next step's commands are queued within one poll tick
// of the dwell's end, and not before it.
TEST_F(ControllerTest, ADwellEndsWithinOneTickOnTheRealClock) {
    SequenceController real(session, kCycle);
    // Steps without bounds, so that the end of a dwell does not wait for a reading.
    real.Load({MakeStep(0.1, 1, 1), MakeStep(0.1, 2, 1)});
    real.Start(1);
    Cycle();
    // Taken before the commands go out, so the dwell cannot end less than 100 ms after it and the
    // lateness below cannot come out negative.
    const auto sent = SequenceController::Clock::now();
    Flush();
    TakeWire();
    ASSERT_TRUE(WaitFor([&] { return session.Waiting() > 0; }));
    const auto late = SequenceController::Clock::now() - sent - 100ms;
    EXPECT_GE(late, 0ms);
    EXPECT_LT(late, 100ms);
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"SV 02.00", "SI 1.00"}));
}

TEST_F(ControllerTest, AFailedCheckStopsTellsWhyOnceAndFinishesWithTheOutputOff) {
    controller.Load({Checked(0.1, 12, 1, 11.5, 12.5), MakeStep(1, 5, 1)});
    controller.Start(1);
    Cycle();
    Flush();
    TakeWire();
    // Set before both cycles, so the reading that counts is 13.00 V, above the bound of 12.5.
    supply.volts = 13;
    FreshCycles();
    now += 100ms;
    ASSERT_TRUE(WaitFor([&] { return !lines.empty(); }));
    EXPECT_EQ(lines, (Lines{"step 1/2 13.00 V 0.500 A fail: voltage 13.00 V above max_V 12.5"}));
    EXPECT_EQ(reasons, (Lines{"a check failed"}));
    EXPECT_FALSE(controller.Ticking());
    Cycle();
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"KO"}));
    supply.output = false;
    FreshCycles();
    EXPECT_EQ(finished, (std::vector<bool>{false}));
    EXPECT_EQ(reasons.size(), 1u);
}

// An ordinary stop finishes once a reading shows the output off. Here the finish comes as soon as
// the key has gone out, with no further cycle.
TEST_F(ControllerTest, PanelEndingSendsTheOutputKeyAtOnceAndFinishesWhenItIsOut) {
    controller.Load({MakeStep(10, 12, 1)});
    controller.Start(1);
    FreshCycles();
    Flush();
    TakeWire();
    controller.PanelEnding();
    EXPECT_EQ(reasons, (Lines{"the panel ended"}));
    // The key is queued within the call itself: neither the event loop nor a poll tick has run
    // since.
    ASSERT_EQ(session.Waiting(), 1u);
    EXPECT_TRUE(finished.empty()) << "not before the output key has gone out";
    EXPECT_TRUE(controller.Active());
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"KO"}));
    EXPECT_EQ(finished, (std::vector<bool>{false}));
    EXPECT_FALSE(controller.Ticking());
}

TEST_F(ControllerTest, AListenerMayStopTheRunFromAStepResult) {
    QObject::connect(&controller, &SequenceController::stepFinished, [this] { controller.Stop(); });
    controller.Load({MakeStep(0.1, 12, 1), MakeStep(0.1, 5, 1), MakeStep(0.1, 3, 1)});
    controller.Start(1);
    Cycle();
    Flush();
    now += 100ms;
    ASSERT_TRUE(WaitFor([&] { return !lines.empty(); }));
    EXPECT_EQ(controller.run()->stopReason(), StopReason::Requested);
    EXPECT_EQ(reasons, (Lines{"stopped"}));
    EXPECT_EQ(controller.WakeAt(), std::nullopt);
    // Far beyond the 0.1 s dwells of the steps left, and the event loop runs after it: a run still
    // going would have added a second result.
    now += 1s;
    QTest::qWait(50);
    EXPECT_EQ(controller.run()->results().size(), 1u);
}

// An outcome given at once calls back while the run is still sending a step:
// what it tells waits until the step is asked for.
TEST(ControllerOnTheSession, AStopFromAListenerComesAfterTheStepsCommands) {
    SupplyHarness supply;
    // This clock stands still, so no dwell can end and the KO below can come only from the stop.
    SequenceController controller(supply.session, 1s, [] { return SequenceController::Clock::time_point{}; });
    QObject::connect(&controller, &SequenceController::changed, [&] {
        if (controller.run() && controller.run()->phase() == SequenceRun::Phase::Running) controller.Stop();
    });
    controller.Load({MakeStep(1, 12, 1)});
    controller.Start(1);
    supply.Cycle();
    supply.Flush();
    // Both setpoints stand before KO, so the stop did not cut into the step being sent.
    EXPECT_EQ(supply.TakeWire(), (Lines{"SV 12.00", "SI 1.00", "KO"}));
}

TEST_F(ControllerTest, TheReportNamesTheRecordingAndTheSetpointsTyped) {
    controller.SetRecordingSource([] { return std::string("rec.csv"); });
    controller.NoteTypedSetpoint("SV 02.00");  // no run: nowhere to note it
    EXPECT_EQ(controller.Report(), "");
    controller.Load({MakeStep(1, 12, 1)});
    controller.Start(1);
    // The first reading starts step 1, which is why the setpoint typed next is noted under round
    // 1, step 1.
    Cycle();
    controller.NoteTypedSetpoint("SV 01.00");
    const std::string report = controller.Report();
    EXPECT_NE(report.find(",,,,,,recording,,,rec.csv\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("1,1,,,,,typed setpoint,,,SV 01.00\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("SV 02.00"), std::string::npos);
}

// Its second row: the date and time, by the wall clock, of the start.
TEST_F(ControllerTest, TheReportTellsWhenTheRunStarted) {
    controller.Load({MakeStep(1, 12, 1)});
    // The report tells the wall clock's time, not the test's, so the start is bracketed between
    // two readings of it. The texts run from the largest unit to the smallest, so comparing them
    // as text compares the times.
    const std::string before = IsoLocalTime(std::chrono::system_clock::now());
    controller.Start(1);
    const std::string after = IsoLocalTime(std::chrono::system_clock::now());
    Cycle();
    const std::string report = controller.Report();
    const std::string row = ",,,,,,started,,,";
    const std::size_t at = report.find("\r\n" + row);
    // The first line break ends the heading, so finding the row right there proves that it is the
    // second.
    ASSERT_EQ(at, report.find("\r\n")) << report;
    const std::string started = report.substr(at + 2 + row.size(), before.size());
    EXPECT_GE(started, before);
    EXPECT_LE(started, after);
}

TEST_F(ControllerTest, LoadAndStartAreRefusedWhileARunGoes) {
    EXPECT_FALSE(controller.Start(1)) << "nothing loaded";
    controller.Load({MakeStep(1, 12, 1)});
    ASSERT_TRUE(controller.Start(2));
    EXPECT_FALSE(controller.Start(1));
    EXPECT_FALSE(controller.Load({MakeStep(1, 5, 1)}));
    // A refused load leaves the steps of the run in place: still 12 V, not 5.
    EXPECT_EQ(controller.steps().at(0).voltage, 12);
    controller.Stop();
    Cycle();
    EXPECT_TRUE(controller.Active()) << "still to switch the output off";
    EXPECT_FALSE(controller.Start(1));
    Flush();
    supply.output = false;
    FreshCycles();
    EXPECT_FALSE(controller.Active());
    EXPECT_TRUE(controller.Start(1));
    // A new start begins with no results from the run before.
    EXPECT_TRUE(controller.run()->results().empty());
}

TEST(ControllerLifetime, ACommandThatGoesOutAfterTheControllerIsGoneIsHarmless) {
    SupplyHarness supply;
    auto controller = std::make_unique<SequenceController>(supply.session, 1s,
                                                           [] { return SequenceController::Clock::time_point{}; });
    controller->Load({MakeStep(1, 12, 1)});
    controller->Start(1);
    supply.Cycle();
    // Commands must still be waiting when the controller goes, or the test would show nothing.
    ASSERT_GT(supply.session.Waiting(), 0u);
    controller.reset();
    // The waiting commands now go out and two more cycles bring readings, all with the controller
    // and its run gone. There is nothing to compare: the test passes if none of this reaches the
    // destroyed objects and crashes.
    supply.Flush();
    supply.Cycle();
    supply.Cycle();
}

}  // namespace
}  // namespace sequence_test

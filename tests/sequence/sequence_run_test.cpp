/*
 * Drives a SequenceRun against a simulated supply and compares the commands on the wire, the
 * results and the stop reason. A test sets fields of supply, which the run sees in its next
 * readings; the run queues commands, and a flush sends them. A dwell starts when its commands have
 * gone out, so the order of flush and tick decides what a test proves. KO toggles the output, so
 * the tests count it exactly: one too many would switch the output on again. Two parameterised
 * groups cover the causes of a stop and what is known of the output when the panel ends.
 */
#include "sequence/sequence_run.h"

#include <gtest/gtest.h>

#include "run_fixture.h"

namespace sequence_test {
namespace {

using sequence::OnFail;
using sequence::Outcome;
using sequence::StopReason;
using Phase = SequenceRun::Phase;
using Lines = std::vector<std::string>;

// Bounds the voltage alone; the current goes unchecked.
Step Checked(double dwell, double volts, double amps, double minV, double maxV) {
    Step step = MakeStep(dwell, volts, amps);
    step.voltageCheck = {minV, maxV};
    return step;
}

class RunTest : public testing::Test, public RunHarness {};

TEST_F(RunTest, WaitsForTheSupplyThenSendsSetpointsBeforeSwitchingTheOutputOn) {
    Step first = MakeStep(1, 12, 1.5);
    first.power = 150;
    Begin({first, MakeStep(1, 5, 0.5)});
    supply.online = false;
    Cycle();
    EXPECT_EQ(session.Waiting(), 0u);
    EXPECT_EQ(run->phase(), Phase::WaitingForSupply);

    // A fresh value also brings the supply back online, as every field but output returns to its
    // default.
    supply = {.output = false};
    Cycle();
    Flush();
    // The setpoints precede KO so that the output comes on at the new values. SP is sent because
    // this step gives a power; the next step has none and sends no SP.
    EXPECT_EQ(TakeWire(), (Lines{"SV 12.00", "SI 1.50", "SP 150", "KO"}));
    supply.output = true;
    Poll(1000ms);
    EXPECT_EQ(TakeWire(), (Lines{"SV 05.00", "SI 0.50"}));
    Poll(1000ms);
    EXPECT_EQ(TakeWire(), (Lines{"KO"}));
    supply.output = false;
    // The run is not finished with the KO sent: it waits for readings that show the output off.
    Poll(2000ms);
    EXPECT_TRUE(run->Finished());
    EXPECT_TRUE(run->AllPassed());
    EXPECT_EQ(run->StatusText(), "completed");
    EXPECT_TRUE(TakeWire().empty());
}

TEST_F(RunTest, DwellRunsFromTheLastCommandOnTheLineAndEndsWithinOneTick) {
    Begin({MakeStep(0.5, 1, 1), MakeStep(0.5, 2, 1)});
    Cycle();
    Tick(300ms);  // the commands wait behind the poll
    Flush();
    TakeWire();
    // Counted from the queueing, 799 ms would have passed and the 0.5 s step would be over.
    // Counted from the sending, one millisecond is still missing.
    Tick(499ms);
    EXPECT_EQ(session.Waiting(), 0u);
    Tick(1ms);
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"SV 02.00", "SI 1.00"}));
}

// The panel's clock is watched for exactly these times and no others.
TEST_F(RunTest, NextDueIsTheDwellEndThenTheEndOfTheWaitForAReading) {
    Begin({Checked(0.5, 12, 1, 11.5, 12.5), MakeStep(0.2, 5, 1)});
    EXPECT_EQ(run->NextDue(), std::nullopt) << "not before the supply has answered";
    Cycle();
    EXPECT_EQ(run->NextDue(), std::nullopt) << "the commands are not out yet";
    Tick(300ms);
    Flush();
    EXPECT_EQ(run->NextDue(), now + 500ms);
    Tick(499ms);
    EXPECT_EQ(run->NextDue(), now + 1ms) << "an early tick moves nothing";
    Tick(1ms);
    EXPECT_EQ(run->NextDue(), now + 2s) << "no reading yet: two cycles more";
    // The first of these cycles may have begun before the commands went out and is passed over;
    // the second one checks the step.
    Cycle();
    Cycle();
    EXPECT_EQ(run->NextDue(), std::nullopt) << "checked; the next step's commands are queued";
    Flush();
    // The second step's 0.2 s dwell runs from this flush, not from the moment its commands were
    // queued.
    EXPECT_EQ(run->NextDue(), now + 200ms);
    run->Stop(StopReason::Requested);
    EXPECT_EQ(run->NextDue(), std::nullopt);
}

TEST_F(RunTest, TimeLeftCountsTheDwellsStillAhead) {
    Begin({MakeStep(2, 1, 1), MakeStep(3, 2, 1)}, 2);
    Cycle();
    Flush();
    // The rest of the running step is 2 s, the other step of this round 3 s, and the whole second
    // round 5 s.
    EXPECT_EQ(run->TimeLeft(now), 2s + 3s + 5s);
    Tick(500ms);
    // Half a second comes off the running step; the steps ahead keep their full dwells.
    EXPECT_EQ(run->TimeLeft(now), 1500ms + 3s + 5s);
}

TEST_F(RunTest, ChecksTheLastReadingFromACycleThatBeganAfterTheCommands) {
    Begin({Checked(5, 12, 1, 11.5, 12.5)});
    Cycle();
    Flush();
    supply.volts = 3;  // the cycle that was already under way when they went out
    Cycle();
    supply.volts = 12.1;
    Cycle();
    // Outside 11.5 to 12.5, yet harmless: the last reading before the dwell ends is the one
    // judged, here 12.2 V.
    supply.volts = 11.0;
    Cycle();
    supply.volts = 12.2;
    Cycle();
    Tick(5s);
    ASSERT_EQ(run->results().size(), 1u);
    EXPECT_EQ(run->results()[0].outcome, Outcome::Pass);
    EXPECT_EQ(run->results()[0].voltage->text, "12.20");
}

TEST_F(RunTest, IgnoresTheFirstReadingAfterTheCommandsAndWaitsForTheNext) {
    Begin({Checked(0.1, 12, 1, 11.5, 12.5)});
    Cycle();
    Flush();
    supply.volts = 12.0;
    Cycle();  // could be the old setpoint's cycle
    Tick(100ms);
    // The dwell is over but no usable reading has come, so the step stays open instead of being
    // judged by the doubtful one.
    EXPECT_TRUE(run->results().empty());
    supply.volts = 13.0;
    // With the dwell already over, this reading settles the step at once: 13.0 V is above 12.5 V.
    Cycle();
    ASSERT_EQ(run->results().size(), 1u);
    EXPECT_EQ(run->results()[0].outcome, Outcome::Fail);
    EXPECT_EQ(run->results()[0].voltage->text, "13.00");
    EXPECT_EQ(run->results()[0].detail, "voltage 13.00 V above max_V 12.5");
}

TEST_F(RunTest, WaitsAtMostTwoCyclesPastTheDwellForAReading) {
    Begin({Checked(0.5, 12, 1, 11.5, 12.5)});
    Cycle();
    Flush();
    // One millisecond short of the limit: the 500 ms dwell plus two cycles of 1 s each.
    Tick(500ms + 2s - 1ms);
    EXPECT_TRUE(run->results().empty());
    Tick(1ms);
    ASSERT_EQ(run->results().size(), 1u);
    // A check that no reading could serve counts as failed, and the step's on_fail then decides
    // whether the run stops.
    EXPECT_EQ(run->results()[0].outcome, Outcome::Fail);
    EXPECT_EQ(run->results()[0].detail, "no reading");
    EXPECT_FALSE(run->results()[0].voltage);
    EXPECT_EQ(run->stopReason(), StopReason::CheckFailed);
}

// A cycle the supply left silent is no reading: it cannot check the step,
// though the readings before it would have passed.
TEST_F(RunTest, ASilentCycleAfterTheSetpointsFailsTheCheckWithNoReading) {
    Begin({Checked(5, 12, 1, 11.5, 12.5), MakeStep(1, 5, 1)});
    Cycle();
    Flush();
    Cycle();  // began before the setpoints
    supply.online = false;
    // The step fails with the silent cycle itself; no tick brings its 5 s dwell to an end. The
    // reason is the failed check and not Offline, because this step had a check to serve.
    Cycle();
    ASSERT_EQ(run->results().size(), 1u);
    EXPECT_EQ(run->results()[0].outcome, Outcome::Fail);
    EXPECT_EQ(run->results()[0].detail, "no reading");
    EXPECT_EQ(run->stopReason(), StopReason::CheckFailed);
}

TEST_F(RunTest, ASetpointThatDoesNotGoOutStopsTheRunBeforeItsDwell) {
    Begin({Checked(5, 12, 1, 11.5, 12.5)});
    Cycle();
    // The port goes away after the setpoints are queued, so the failure comes back from the
    // sending.
    port.gone = true;
    Flush();
    EXPECT_EQ(run->stopReason(), StopReason::NotSent);
    EXPECT_TRUE(run->StopText().starts_with("a setpoint did not reach the supply: ")) << run->StopText();
    // What follows the colon is the cause as the port gives it, so the test asks just for some
    // text there.
    EXPECT_GT(run->StopText().size(), std::string("a setpoint did not reach the supply: ").size());
    EXPECT_TRUE(run->results().empty());
    EXPECT_EQ(run->NextDue(), std::nullopt) << "no dwell";
    EXPECT_FALSE(run->AllPassed());
}

TEST_F(RunTest, AReadingWithoutTheCheckedValueDoesNotServe) {
    Begin({Checked(0.1, 12, 1, 11.5, 12.5)});
    Cycle();
    Flush();
    Cycle();
    Tick(100ms);
    Readings partial = Make(supply);
    // The step checks the voltage, and this reading holds none from the supply. The run must keep
    // waiting for a whole one rather than pass or fail on it.
    partial.values[kVoltage].fromSupply = false;
    run->OnReadings(partial);
    EXPECT_TRUE(run->results().empty());
    Cycle();
    ASSERT_EQ(run->results().size(), 1u);
    EXPECT_EQ(run->results()[0].outcome, Outcome::Pass);
}

TEST_F(RunTest, AnUncheckedStepEndsWithItsDwell) {
    Begin({MakeStep(0.2, 12, 1)});
    Cycle();
    Flush();
    // No cycle is needed here: without bounds there is nothing to wait for once the dwell is over.
    Tick(200ms);
    ASSERT_EQ(run->results().size(), 1u);
    EXPECT_EQ(run->results()[0].outcome, Outcome::NotChecked);
}

TEST_F(RunTest, RepeatsTheListAndSwitchesOnOnlyAtTheStart) {
    Begin({MakeStep(1, 1, 1), MakeStep(1, 2, 1)}, 3);
    supply.output = false;
    Cycle();
    Flush();
    supply.output = true;
    // Three rounds of two 1 s dwells.
    Poll(6s);
    Lines expected = {"SV 01.00", "SI 1.00", "KO", "SV 02.00", "SI 1.00"};
    // The first round is written out above because it alone holds the KO that switches on; the
    // later rounds send setpoints only.
    for (int round = 2; round <= 3; ++round)
        expected.insert(expected.end(), {"SV 01.00", "SI 1.00", "SV 02.00", "SI 1.00"});
    expected.push_back("KO");
    EXPECT_EQ(TakeWire(), expected);
    ASSERT_EQ(run->results().size(), 6u);
    // Rounds count from 1, steps from 0: the sixth result is round 3, step 1.
    EXPECT_EQ(run->results()[5].round, 3);
    EXPECT_EQ(run->results()[5].step, 1u);
}

TEST_F(RunTest, OnFailContinueGoesOnToTheNextStep) {
    Step failing = Checked(2, 12, 1, 11.5, 12.5);
    failing.onFail = OnFail::Continue;
    Begin({failing, MakeStep(1, 5, 1)});
    supply.volts = 9;
    Cycle();
    Flush();
    Poll(2s);
    EXPECT_EQ(run->results().at(0).outcome, Outcome::Fail);
    Poll(1s);
    EXPECT_EQ(run->results().size(), 2u);
    // A failed check with on_fail continue sets no stop reason. The run completes as usual, and
    // only AllPassed tells that something failed.
    EXPECT_FALSE(run->stopReason());
    EXPECT_EQ(TakeWire().back(), "KO");
    supply.output = false;
    Poll(2s);
    EXPECT_TRUE(run->Finished());
    EXPECT_FALSE(run->AllPassed());
}

// How each stop comes about, from a run in its first step's dwell with the
// output on.
struct StopCase {
    const char* name;
    StopReason reason;
    std::function<void(RunHarness&)> cause;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class Stops : public testing::TestWithParam<StopCase>, public RunHarness {};

TEST_P(Stops, SwitchTheOutputOffOnce) {
    RunHarness& t = *this;
    t.Begin({Checked(10, 12, 1, 11.5, 12.5), MakeStep(1, 5, 1)});
    t.Cycle();
    t.Flush();
    t.Poll(3s);
    // Drops the commands of the start, so that what is taken later belongs to the stop.
    t.TakeWire();
    GetParam().cause(t);
    t.Flush();
    EXPECT_EQ(t.run->stopReason(), GetParam().reason);
    EXPECT_EQ(t.TakeWire(), (Lines{"KO"}));
    t.supply.output = false;
    // Readings go on arriving after the KO; none of them may bring a second one, which would
    // switch the output on again.
    t.Poll(3s);
    EXPECT_TRUE(t.run->Finished());
    EXPECT_TRUE(t.TakeWire().empty());
    // Once the output is known to be off, the status is the bare reason, without the words about
    // waiting.
    EXPECT_EQ(t.run->StatusText(), sequence::StopReasonText(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(Reasons, Stops,
                         testing::Values(StopCase{"Requested", StopReason::Requested,
                                                  [](RunHarness& t) { t.run->Stop(StopReason::Requested); }},
                                         StopCase{"PanelEnding", StopReason::PanelEnding,
                                                  [](RunHarness& t) { t.run->Stop(StopReason::PanelEnding); }},
                                         StopCase{"CheckFailed", StopReason::CheckFailed,
                                                  [](RunHarness& t) {
                                                      // 3 s of the 10 s dwell are over, so the 7 s that
                                                      // follow bring its end, where 20 V fails against
                                                      // 12.5 V.
                                                      t.supply.volts = 20;
                                                      t.Poll(7s);
                                                  }},
                                         StopCase{"Local", StopReason::Local, [](RunHarness& t) {
                                                      t.supply.remote = false;
                                                      t.Cycle();
                                                  }}));

TEST_F(RunTest, PanelEndingFinishesOnceTheOutputKeyIsOut) {
    Begin({MakeStep(10, 12, 1)});
    Cycle();
    Poll(3s);
    TakeWire();
    run->Stop(StopReason::PanelEnding);
    EXPECT_EQ(run->phase(), Phase::SwitchingOff);
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"KO"}));
    // Other stops wait for a reading that shows the output off. This one is done when the KO has
    // gone out.
    EXPECT_TRUE(run->Finished());
}

// The panel closing while a failed check switches the output off ends the
// run, but the run failed for its check.
TEST_F(RunTest, AFailedChecksReasonStaysWhenThePanelEndsDuringTheSwitchOff) {
    Begin({Checked(10, 12, 1, 11.5, 12.5), MakeStep(1, 5, 1)});
    Cycle();
    Flush();
    Poll(3s);
    TakeWire();
    supply.volts = 20;
    // Small steps let the test halt with the KO still queued. At most 100 turns of 100 ms make 10
    // s, enough for the 7 s left of the dwell.
    for (int i = 0; i < 100 && !run->stopReason(); ++i) {
        Tick(100ms);
        PollTick();
    }
    ASSERT_EQ(run->stopReason(), StopReason::CheckFailed);
    ASSERT_EQ(run->phase(), Phase::SwitchingOff);
    run->Stop(StopReason::PanelEnding);
    Flush();
    EXPECT_EQ(run->stopReason(), StopReason::CheckFailed);
    // Searching backwards from position 0 tests for a prefix, so words after the reason are
    // allowed.
    EXPECT_EQ(run->StatusText().rfind(sequence::StopReasonText(StopReason::CheckFailed), 0), 0u) << run->StatusText();
}

TEST_F(RunTest, OfflineWaitsUntilTheSupplyAnswersToSwitchOff) {
    Begin({MakeStep(10, 12, 1)});
    Cycle();
    Poll(3s);
    TakeWire();
    supply.online = false;
    Poll(5s);
    EXPECT_EQ(run->stopReason(), StopReason::Offline);
    // Nothing is sent to a silent supply: the KO is held back until a reading shows that the
    // supply answers and its output is on.
    EXPECT_TRUE(TakeWire().empty());
    EXPECT_TRUE(run->WaitingToSwitchOff());
    EXPECT_EQ(run->StatusText(), "the supply went offline, waiting to switch the output off");
    supply = {};
    Cycle();
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"KO"}));
    supply.output = false;
    Poll(2s);
    EXPECT_TRUE(run->Finished());
}

TEST_F(RunTest, AnOutputKeyNotYetInAReadingIsNotSentAgain) {
    Begin({MakeStep(10, 12, 1)});
    supply.output = false;
    Cycle();
    Flush();
    EXPECT_EQ(TakeWire().back(), "KO");
    // The key in flight counts: off takes one more, at once, and no other.
    run->Stop(StopReason::Requested);
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"KO"}));
    Cycle();  // may predate the output keys
    Flush();
    EXPECT_TRUE(TakeWire().empty());
    // The first reading after a key is in doubt; later ones that say off confirm the switch-off
    // and finish the run.
    Cycle();
    Cycle();
    Flush();
    EXPECT_TRUE(TakeWire().empty());
    EXPECT_TRUE(run->Finished());
}

// At the panel's end no reading will come: an output key that no reading has
// answered yet is taken as done.
struct EndingCase {
    const char* name;
    bool outputBefore;  // what the readings say
    // The first reading after the key may still show the state before it, so it takes two for the
    // readings to outweigh the key.
    int readingsAfterKey;
    // Whether a last KO must go out.
    bool keyAtEnd;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class PanelEnding : public testing::TestWithParam<EndingCase>, public RunHarness {};

// The run starts with the output off and sends a KO, so the output is taken to be on until
// readings settle it.
TEST_P(PanelEnding, ActsOnWhatIsKnown) {
    const EndingCase& c = GetParam();
    RunHarness& t = *this;
    t.Begin({MakeStep(10, 12, 1)});
    t.supply.output = false;
    t.Cycle();
    t.Flush();
    t.TakeWire();
    t.supply.output = c.outputBefore;
    for (int i = 0; i < c.readingsAfterKey; ++i) t.Cycle();
    t.run->Stop(StopReason::PanelEnding);
    t.Flush();
    EXPECT_EQ(t.TakeWire(), c.keyAtEnd ? Lines{"KO"} : Lines{});
    EXPECT_TRUE(t.run->Finished());
}

// With no reading or a single doubtful one, the key counts as done and a second KO switches off.
// Two readings that say on call for the same KO. Two that say off mean the output is off, where
// another KO would switch it on.
INSTANTIATE_TEST_SUITE_P(Cases, PanelEnding,
                         testing::Values(EndingCase{"KeySentNoReadingSince", false, 0, true},
                                         EndingCase{"OneReadingInDoubtCountsTheKey", false, 1, true},
                                         EndingCase{"TwoReadingsSayOn", true, 2, true},
                                         EndingCase{"TwoReadingsSayOff", false, 2, false}));

TEST_F(RunTest, PanelEndingWithAKeyStillQueuedSendsItsOppositeToo) {
    Begin({MakeStep(10, 12, 1)});
    supply.output = false;
    Cycle();  // setpoints and the output key queued
    // The queued commands are not withdrawn. The first KO will switch the output on, so a second
    // one behind it must switch it off.
    run->Stop(StopReason::PanelEnding);
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"SV 12.00", "SI 1.00", "KO", "KO"}));
    EXPECT_TRUE(run->Finished());
}

TEST_F(RunTest, ASupplyInLocalOperationAtTheStartIsNotRun) {
    Begin({MakeStep(1, 12, 1)});
    supply.remote = false;
    supply.output = false;
    Cycle();
    Flush();
    EXPECT_EQ(run->stopReason(), StopReason::Local);
    EXPECT_TRUE(TakeWire().empty());
    // The output was already off and nothing was sent, so there is no switch-off to wait for.
    EXPECT_TRUE(run->Finished());
}

TEST_F(RunTest, LateSentCallbacksAfterAStopOrTheEndAreHarmless) {
    Begin({MakeStep(1, 12, 1), MakeStep(1, 5, 1)});
    Cycle();
    run->Stop(StopReason::Requested);
    Flush();  // the first step's commands go out only now
    Tick(2s);
    // The setpoints went out after the stop, and their callback must not start a dwell: 2 s later
    // the 1 s step still has no result.
    EXPECT_TRUE(run->results().empty());
    Cycle();
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"SV 12.00", "SI 1.00", "KO"}));
    Cycle();
    // A callback that is still queued must not reach the run once it is destroyed.
    run.reset();
    Flush();
}

TEST_F(RunTest, NotesSetpointsTypedDuringTheRun) {
    Begin({MakeStep(1, 12, 1)});
    // Typed before the supply has answered, so before the run sent anything: not noted.
    run->NoteTypedSetpoint("SV 01.00");
    Cycle();
    run->NoteTypedSetpoint("SI 0.20");
    ASSERT_EQ(run->typedSetpoints().size(), 1u);
    EXPECT_EQ(run->typedSetpoints()[0].command, "SI 0.20");
}

}  // namespace
}  // namespace sequence_test

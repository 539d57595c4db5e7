// A test sequence run against the supply: a state machine that the supply's
// readings, a steady clock and the user drive from outside, and that commands
// the supply through the session as a sequence. Plain C++.
//
// A step dwells once all its setpoints have gone out, and the check uses only
// readings the supply gave once the session has seen them answered (settled).
// The output is asked on after the first step's setpoints, so it never comes
// on at the previous ones, and off on a stop or at the end; the session knows
// what the toggling key does.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "readings/readings.h"
#include "sequence/sequence_step.h"
#include "supply/supply_session.h"

namespace sequence {

enum class StopReason { Requested, CheckFailed, PanelEnding, Offline, Local, NotSent };

// "stopped", "a check failed", "the panel ended", "the supply went offline",
// "the supply went into local operation", "a setpoint did not reach the supply".
const char* StopReasonText(StopReason reason);

enum class Outcome { Pass, Fail, NotChecked };

// "pass", "fail", "not checked".
const char* OutcomeText(Outcome outcome);

struct StepResult {
    int round = 1;         // counted from 1
    std::size_t step = 0;  // index into the steps
    Outcome outcome = Outcome::NotChecked;
    // The reading the check used; for an unchecked step the last one of its
    // time, if any. None on "no reading".
    std::optional<Reading> voltage;
    std::optional<Reading> current;
    std::string detail;  // why it failed: "no reading", "voltage 11.20 V below min_V 11.5"
};

// A setpoint a person typed on the panel during the run.
struct TypedSetpoint {
    int round = 1;
    std::size_t step = 0;
    std::string command;            // the line that went out, "SV 05.00"
    std::size_t resultsBefore = 0;  // how many step results there were then
};

class SequenceRun {
public:
    using Clock = std::chrono::steady_clock;

    enum class Phase {
        Idle,              // not started
        WaitingForSupply,  // started, the supply's output state not yet known
        Running,
        SwitchingOff,  // stopped or ended; the output not yet seen off
        Finished,
    };

    struct Options {
        int repeat = 1;                                       // the whole list, at least once
        Clock::duration pollCycle = std::chrono::seconds(1);  // one poll cycle of the panel
    };

    // now: the same steady clock that OnTick is given, read when a command
    // has gone out.
    SequenceRun(std::vector<Step> steps, Options options, supply::SupplySession& session,
                std::function<Clock::time_point()> now);
    SequenceRun(const SequenceRun&) = delete;
    SequenceRun& operator=(const SequenceRun&) = delete;

    // Called after the session's answers have moved the run (outside any call
    // into it).
    void OnMoved(std::function<void()> moved) { moved_ = std::move(moved); }

    void Start();
    // Every Readings the session publishes, offline displays included.
    void OnReadings(const Readings& readings);
    // At NextDue, or whenever; a tick before it does nothing.
    void OnTick(Clock::time_point now);
    // When OnTick next has work: a step's dwell end, or the end of its wait
    // for a reading. None while nothing waits on the clock (not running, or a
    // step's commands still going out: their outcomes move it on).
    std::optional<Clock::time_point> NextDue() const;
    // Ignored once stopped, except PanelEnding: the panel will not poll any
    // more, so the output is asked off at once, and the run is finished once
    // everything it asked for has gone out.
    void Stop(StopReason reason);
    void NoteTypedSetpoint(std::string command);

    Phase phase() const { return phase_; }
    bool Finished() const { return phase_ == Phase::Finished; }
    bool WaitingToSwitchOff() const { return phase_ == Phase::SwitchingOff; }
    // None while running and when the run went to its end.
    std::optional<StopReason> stopReason() const { return stopReason_; }
    // The stop reason in words, with why a setpoint did not go out.
    std::string StopText() const;
    // The step that runs now, or ran last.
    int round() const { return round_; }
    std::size_t stepIndex() const { return step_; }
    // True once the run ended without a stop and no check failed.
    bool AllPassed() const;
    // One line for the window and standard error.
    std::string StatusText() const;
    // What the rest of the run lasts by its dwells; zero once stopped.
    Clock::duration TimeLeft(Clock::time_point now) const;

    const std::vector<Step>& steps() const { return steps_; }
    const Options& options() const { return options_; }
    const std::vector<StepResult>& results() const { return results_; }
    const std::vector<TypedSetpoint>& typedSetpoints() const { return typed_; }

private:
    enum class StepPhase { Sending, Dwelling, Awaiting };

    // then once the run's commands are settled, only while this run lives;
    // the controller is told after it.
    void AwaitSettled(std::function<void(const Result&)> then);
    // Asks the session; done is called only while this run lives, and the
    // controller is told after it.
    void Ask(const std::function<void(supply::Done)>& command, std::function<void(const Result&)> done);
    void BeginStep();
    void OnStepSent(unsigned generation, const Result& result);
    void OnSettled(unsigned generation, const Result& result);
    void Consider(const Readings& readings);
    void Conclude();
    void NextStep();
    void EnterSwitchingOff();
    void SwitchOff();
    void OnSwitchOffSettled(const Result& result);
    void FinishWhenAllOut();
    const Step& CurrentStep() const { return steps_[step_]; }

    std::vector<Step> steps_;
    Options options_;
    supply::SupplySession& session_;
    std::function<Clock::time_point()> now_;
    std::function<void()> moved_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Phase phase_ = Phase::Idle;
    StepPhase stepPhase_ = StepPhase::Sending;
    int round_ = 1;
    std::size_t step_ = 0;
    unsigned generation_ = 0;  // tells a step's late outcomes from the current ones
    int stepSendsPending_ = 0;
    Clock::time_point dwellEnd_{};
    Clock::time_point awaitEnd_{};
    bool settled_ = false;  // the supply has answered the step's setpoints
    std::optional<Readings> candidate_;

    int asked_ = 0;  // commands asked for whose outcome has not come
    bool switchOffAsked_ = false;
    bool panelEnding_ = false;

    std::optional<StopReason> stopReason_;
    std::string stopDetail_;
    std::vector<StepResult> results_;
    std::vector<TypedSetpoint> typed_;
};

}  // namespace sequence

// A test sequence run against the supply: a state machine that the panel's
// readings, a steady clock and the user drive from outside, and that commands
// the supply through the panel's send path. Plain C++.
//
// Which reading a check uses: the sent callback of a step's last command marks
// the moment its setpoints are on the line. The first Readings after it may
// come from a cycle that began before (the queries were already out), the
// second cannot: only the second and later count for that step.
//
// The output key toggles, so it is sent only on what a reading says: on at the
// start when the supply reports the output off (after the first step's
// setpoints, so the output never comes on at the previous ones), off on a stop
// or at the end when a reading from a cycle that began after the last output
// key reports it on.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "readings/command_sink.h"
#include "readings/readings.h"
#include "sequence/sequence_step.h"

namespace sequence {

enum class StopReason { Requested, CheckFailed, PanelEnding, Offline, Local };

// "stopped", "a check failed", "the panel ended", "the supply went offline",
// "the supply went into local operation".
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
        WaitingForSupply,  // started, no reading with a status yet
        Running,
        SwitchingOff,  // stopped or ended; the output not yet known off
        Finished,
    };

    struct Options {
        int repeat = 1;                                       // the whole list, at least once
        Clock::duration pollCycle = std::chrono::seconds(1);  // one poll cycle of the panel
    };

    // now: the same steady clock that OnTick is given, read when a command
    // has gone out.
    SequenceRun(std::vector<Step> steps, Options options, CommandSink sink, std::function<Clock::time_point()> now);

    void Start();
    // Every Readings the panel publishes, offline displays included.
    void OnReadings(const Readings& readings);
    // At NextDue, or whenever; a tick before it does nothing.
    void OnTick(Clock::time_point now);
    // When OnTick next has work: a step's dwell end, or the end of its wait
    // for a reading. None while nothing waits on the clock (not running, or a
    // step's commands still going out: their sent callbacks move it on).
    std::optional<Clock::time_point> NextDue() const;
    // Ignored once stopped, except PanelEnding: the panel will not poll any
    // more, so the output key goes out at once when the output is on by what
    // is known, and the run is finished when it has gone out.
    void Stop(StopReason reason);
    void NoteTypedSetpoint(std::string command);

    Phase phase() const { return phase_; }
    bool Finished() const { return phase_ == Phase::Finished; }
    bool WaitingToSwitchOff() const { return phase_ == Phase::SwitchingOff; }
    // None while running and when the run went to its end.
    std::optional<StopReason> stopReason() const { return stopReason_; }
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

    void Send(std::string line, std::function<void()> sent);
    void SendOutputKey();
    void BeginStep();
    void OnStepSent(unsigned generation);
    void Conclude();
    void OnOutputKeySent();
    void NextStep();
    void EnterSwitchingOff();
    void SwitchOffWhenKnown();
    void Observe(const Readings& readings);
    const Step& CurrentStep() const { return steps_[step_]; }

    std::vector<Step> steps_;
    Options options_;
    CommandSink sink_;
    std::function<Clock::time_point()> now_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Phase phase_ = Phase::Idle;
    StepPhase stepPhase_ = StepPhase::Sending;
    int round_ = 1;
    std::size_t step_ = 0;
    unsigned generation_ = 0;  // tells a step's late sent callbacks from the current ones
    int stepSendsPending_ = 0;
    Clock::time_point dwellEnd_{};
    Clock::time_point awaitEnd_{};
    int readingsSinceStepSent_ = 0;
    std::optional<Readings> candidate_;

    // What the supply last said of itself, and how the output key stands.
    bool online_ = false;
    std::optional<decode::Status> status_;
    int outputKeysPending_ = 0;
    int readingsSinceOutputKey_ = 2;
    int keysSinceReading_ = 0;
    bool panelEnding_ = false;

    std::optional<StopReason> stopReason_;
    std::vector<StepResult> results_;
    std::vector<TypedSetpoint> typed_;
};

}  // namespace sequence

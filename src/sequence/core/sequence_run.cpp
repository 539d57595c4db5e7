/*
 * Carries the run forward from callbacks, without blocking. A reading with a known output state
 * starts the first step; a step then passes from BeginStep through OnStepSent to Conclude, which a
 * tick, a reading or a missing answer brings about, and NextStep begins another or ends the run.
 * Stops and the normal end share the switching-off phase, which lasts until the output is expected
 * off after a settled answer or, when the panel ends, until each request has its outcome. An
 * outcome may arrive inside the very call that asked for it, so state is set before a request, and
 * a generation number discards outcomes that come too late.
 */
#include "sequence/sequence_run.h"

#include <algorithm>
#include <array>

#include "sequence/run_texts.h"

namespace sequence {
namespace {

constexpr supply::Origin kOrigin{supply::OriginKind::Sequence};

// How long a step waits for its reading past the dwell, in poll cycles.
constexpr int kAwaitCycles = 2;

// Ties a reading to the Step member holding its bounds and to the column names used in failure
// texts, so Serves and Failures handle voltage and current in one loop.
struct Quantity {
    ReadingId id;
    const char* name;
    const char* unit;
    const char* minColumn;
    const char* maxColumn;
    Bounds Step::*bounds;
};
constexpr std::array<Quantity, 2> kChecked = {{
    {kVoltage, "voltage", "V", "min_V", "max_V", &Step::voltageCheck},
    {kCurrent, "current", "A", "min_A", "max_A", &Step::currentCheck},
}};

bool Usable(const Reading& reading) { return reading.fromSupply && reading.value.has_value(); }

// A reading can serve the step when everything it checks is there.
bool Serves(const Readings& readings, const Step& step) {
    // Only checked quantities count: a step that checks voltage alone is served without a current,
    // and a step without checks by any reading.
    for (const Quantity& q : kChecked) {
        if ((step.*q.bounds).IsSet() && !Usable(readings[q.id])) return false;
    }
    return true;
}

// Needs readings for which Serves held, since it takes the value of each checked quantity without
// a test. An empty result means that all bounds hold; two failures are joined by "; ".
std::string Failures(const Readings& readings, const Step& step) {
    std::string failures;
    for (const Quantity& q : kChecked) {
        const Bounds& bounds = step.*q.bounds;
        if (!bounds.IsSet()) continue;
        const Reading& reading = readings[q.id];
        const double value = *reading.value;
        if (bounds.Holds(value)) continue;
        // The value is known to be outside its bounds, so if it is not below the minimum, a
        // maximum exists and was exceeded. A reading of 11.20 against a minimum of 11.5 gives
        // "voltage 11.20 V below min_V 11.5".
        const bool low = bounds.min && value < *bounds.min;
        if (!failures.empty()) failures += "; ";
        failures += std::string(q.name) + " " + reading.text + " " + q.unit + (low ? " below " : " above ") +
                    (low ? q.minColumn : q.maxColumn) + " " + NumberText(low ? *bounds.min : *bounds.max);
    }
    return failures;
}

}  // namespace

const char* StopReasonText(StopReason reason) {
    switch (reason) {
        case StopReason::Requested: return "stopped";
        case StopReason::CheckFailed: return "a check failed";
        case StopReason::PanelEnding: return "the panel ended";
        case StopReason::Offline: return "the supply went offline";
        case StopReason::Local: return "the supply went into local operation";
        case StopReason::NotSent: break;
    }
    return "a setpoint did not reach the supply";
}

const char* OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Pass: return "pass";
        case Outcome::Fail: return "fail";
        case Outcome::NotChecked: break;
    }
    return "not checked";
}

SequenceRun::SequenceRun(std::vector<Step> steps, Options options, supply::SupplySession& session,
                         std::function<Clock::time_point()> now)
    : steps_(std::move(steps)), options_(options), session_(session), now_(std::move(now)) {
    // Rounds count up from 1 until they equal repeat, so a repeat of 0 or less would never be met.
    options_.repeat = std::max(options_.repeat, 1);
}

// Sends nothing yet: the first step waits in OnReadings for a supply that is online, under remote
// control and has a known output state.
void SequenceRun::Start() {
    if (phase_ != Phase::Idle) return;
    phase_ = Phase::WaitingForSupply;
}

// A settled answer always comes from the session's tick, never inside a call
// of the run: the controller is told here.
void SequenceRun::AwaitSettled(std::function<void(const Result&)> then) {
    // The session may hold this callback longer than the run exists. Destroying the run expires
    // the weak pointer, and the callback then returns before it touches any member.
    std::weak_ptr<bool> alive = alive_;
    session_.WhenSettled(kOrigin, [this, alive, then = std::move(then)](const Result& settled) {
        if (alive.expired()) return;
        then(settled);
        if (moved_) moved_();
    });
}

void SequenceRun::Ask(const std::function<void(supply::Done)>& command, std::function<void(const Result&)> done) {
    // Counted before the command is given, because its outcome may come at once and count it down
    // again.
    ++asked_;
    // An answer given at once comes inside a call of the run: the controller
    // tells what moved after that call, so only a later answer tells it here.
    auto inside = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = alive_;
    command([this, alive, inside, done = std::move(done)](const Result& result) {
        if (alive.expired()) return;
        --asked_;
        done(result);
        // Comes after done, which may itself ask for more: a new request raises asked_ again and
        // keeps the run from finishing too early.
        FinishWhenAllOut();
        if (!*inside && moved_) moved_();
    });
    *inside = false;
}

void SequenceRun::BeginStep() {
    const Step& step = CurrentStep();
    const bool firstOfRun = round_ == 1 && step_ == 0;
    stepPhase_ = StepPhase::Sending;
    settled_ = false;
    candidate_.reset();
    // A new number for each step, raised on a stop as well. If a setpoint fails at once, the loop
    // below sees the change and does not go on to ask the output on after it was asked off.
    const unsigned generation = ++generation_;
    std::vector<std::function<void(supply::Done)>> commands = {
        [this, volts = step.voltage](supply::Done d) { session_.SetOutputVoltage(volts, kOrigin, std::move(d)); },
        [this, amps = step.current](supply::Done d) { session_.SetCurrentLimit(amps, kOrigin, std::move(d)); },
    };
    if (step.power)
        commands.push_back(
            [this, watts = *step.power](supply::Done d) { session_.SetPowerLimit(watts, kOrigin, std::move(d)); });
    // Placed last, so it is asked for after the setpoints; later steps and rounds find the output
    // already on.
    if (firstOfRun) commands.push_back([this](supply::Done d) { session_.SetOutput(true, kOrigin, std::move(d)); });
    // The full count is set before the first request. Counted one by one, an outcome given at once
    // would bring it to zero and start the dwell with commands still to be asked.
    stepSendsPending_ = static_cast<int>(commands.size());
    for (const auto& command : commands) {
        // An outcome given at once may have ended the step already.
        if (generation != generation_) return;
        Ask(command, [this, generation](const Result& result) { OnStepSent(generation, result); });
    }
}

void SequenceRun::OnStepSent(unsigned generation, const Result& result) {
    // Also drops the remaining outcomes of a step after one of its commands has failed, so the run
    // is stopped once and keeps the first reason.
    if (generation != generation_ || phase_ != Phase::Running || stepPhase_ != StepPhase::Sending) return;
    if (!result.ok()) {
        stopDetail_ = result.reason();
        return Stop(StopReason::NotSent);
    }
    if (--stepSendsPending_ > 0) return;
    const Clock::time_point sentAt = now_();
    // The dwell counts from the last command's outcome, not from the start of the step, so slow
    // sending does not shorten it.
    dwellEnd_ =
        sentAt + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(CurrentStep().dwellSeconds));
    stepPhase_ = StepPhase::Dwelling;
    // Answers are awaited while the dwell already runs; until they come, Consider ignores the
    // readings.
    AwaitSettled([this, generation](const Result& settled) { OnSettled(generation, settled); });
}

void SequenceRun::OnSettled(unsigned generation, const Result& result) {
    if (generation != generation_ || phase_ != Phase::Running) return;
    if (!result.ok()) {
        // The supply did not answer the setpoints: nothing can check them.
        if (CurrentStep().IsChecked()) Conclude();
        return;
    }
    settled_ = true;
    // The cycle that answered them has just been published.
    Consider(session_.Current());
}

// While the step dwells, each usable reading replaces the one before, so the check uses the
// latest. Once the dwell is over, the first usable one concludes the step.
void SequenceRun::Consider(const Readings& readings) {
    if (!settled_ || !readings.online || !Serves(readings, CurrentStep())) return;
    candidate_ = readings;
    if (stepPhase_ == StepPhase::Awaiting) Conclude();
}

void SequenceRun::Conclude() {
    const Step& step = CurrentStep();
    StepResult result;
    result.round = round_;
    result.step = step_;
    if (candidate_) {
        result.voltage = (*candidate_)[kVoltage];
        result.current = (*candidate_)[kCurrent];
    }
    if (!step.IsChecked()) {
        result.outcome = Outcome::NotChecked;
    } else if (!candidate_) {
        result.outcome = Outcome::Fail;
        result.detail = "no reading";
    } else {
        result.detail = Failures(*candidate_, step);
        result.outcome = result.detail.empty() ? Outcome::Pass : Outcome::Fail;
    }
    // Stored before the run stops or moves on, so the failing step is among the results and step_
    // still points at it.
    results_.push_back(result);
    if (result.outcome == Outcome::Fail && step.onFail == OnFail::Stop) return Stop(StopReason::CheckFailed);
    NextStep();
}

void SequenceRun::NextStep() {
    if (++step_ == steps_.size()) {
        // With 3 steps and a repeat of 2, leaving index 2 in round 1 leads to index 0 of round 2.
        // Leaving it in round 2 ends the run, and step_ goes back to 2 so that it remains a valid
        // index.
        if (round_ == options_.repeat) {
            step_ = steps_.size() - 1;
            return EnterSwitchingOff();
        }
        ++round_;
        step_ = 0;
    }
    BeginStep();
}

void SequenceRun::OnReadings(const Readings& readings) {
    const bool online = readings.online;
    // An offline display's status is discarded, so the phases below act only on one from a supply
    // that is online.
    const std::optional<decode::Status> status = online ? readings.status : std::nullopt;
    switch (phase_) {
        case Phase::Idle:
        case Phase::Finished: return;
        case Phase::SwitchingOff:
            // Takes up a switch-off that was refused or not answered; SwitchOff does nothing while
            // one is still pending.
            if (online && status) SwitchOff();
            return;
        case Phase::WaitingForSupply:
            if (!online || !status || !session_.Expected().output) return;
            if (!status->remote) return Stop(StopReason::Local);
            phase_ = Phase::Running;
            // An empty list goes straight to the end, as BeginStep would index a step that does
            // not exist.
            if (steps_.empty()) return EnterSwitchingOff();
            return BeginStep();
        case Phase::Running: break;
    }
    if (!online) return Stop(StopReason::Offline);
    // A reading without a status says nothing about local operation and lets the run go on.
    if (status && !status->remote) return Stop(StopReason::Local);
    if (stepPhase_ != StepPhase::Sending) Consider(readings);
}

void SequenceRun::OnTick(Clock::time_point now) {
    if (phase_ != Phase::Running) return;
    if (stepPhase_ == StepPhase::Dwelling && now >= dwellEnd_) {
        // A checked step without a usable reading is not failed yet: it gets two more poll cycles.
        if (!CurrentStep().IsChecked() || candidate_) return Conclude();
        stepPhase_ = StepPhase::Awaiting;
        // Counted from the dwell's end, not from this tick: a dwell ending at 10 s with a 1 s poll
        // cycle waits until 12 s. A tick that comes after that concludes the step in the same
        // call.
        awaitEnd_ = dwellEnd_ + kAwaitCycles * options_.pollCycle;
    }
    if (stepPhase_ == StepPhase::Awaiting && now >= awaitEnd_) Conclude();
}

std::optional<SequenceRun::Clock::time_point> SequenceRun::NextDue() const {
    if (phase_ != Phase::Running) return std::nullopt;
    switch (stepPhase_) {
        case StepPhase::Sending: return std::nullopt;
        case StepPhase::Dwelling: return dwellEnd_;
        case StepPhase::Awaiting: break;
    }
    return awaitEnd_;
}

void SequenceRun::Stop(StopReason reason) {
    if (reason == StopReason::PanelEnding && phase_ != Phase::Finished) {
        panelEnding_ = true;
        // An earlier stop reason is kept when the panel ends while the output is still being
        // switched off.
        if (!stopReason_) stopReason_ = reason;
        if (phase_ == Phase::Idle) {
            phase_ = Phase::Finished;
            return;
        }
        phase_ = Phase::SwitchingOff;
        // Outdates the outcome of an earlier switch-off, which could otherwise clear the flag that
        // belongs to the new request.
        ++generation_;
        // No reading will come: the session's expected state is all there is.
        switchOffAsked_ = false;
        SwitchOff();
        return FinishWhenAllOut();
    }
    if (phase_ == Phase::SwitchingOff || phase_ == Phase::Finished) return;
    stopReason_ = reason;
    EnterSwitchingOff();
}

void SequenceRun::EnterSwitchingOff() {
    phase_ = Phase::SwitchingOff;
    ++generation_;
    SwitchOff();
}

// Refused while the supply's output state is unknown (offline): asked again
// with the next reading that has a status.
void SequenceRun::SwitchOff() {
    if (switchOffAsked_ || phase_ != Phase::SwitchingOff) return;
    // Set before asking, since a refusal given at once clears it again in the callback.
    switchOffAsked_ = true;
    const unsigned generation = generation_;
    Ask([this](supply::Done d) { session_.SetOutput(false, kOrigin, std::move(d)); },
        [this, generation](const Result& result) {
            if (generation != generation_ || phase_ != Phase::SwitchingOff) return;
            if (!result.ok()) {
                switchOffAsked_ = false;
                return;
            }
            // Going out is not enough: the run stays in this phase until the supply has answered.
            AwaitSettled([this](const Result& settled) { OnSwitchOffSettled(settled); });
        });
}

void SequenceRun::OnSwitchOffSettled(const Result& result) {
    // Once the panel is ending, FinishWhenAllOut alone decides when the run is finished.
    if (panelEnding_ || phase_ != Phase::SwitchingOff) return;
    switchOffAsked_ = false;
    // Compared with false on purpose: an unknown output state does not count as off.
    if (result.ok() && session_.Expected().output == false) {
        phase_ = Phase::Finished;
        return;
    }
    // Still on by the supply's answer: asked again; silent: with the next reading.
    if (result.ok()) SwitchOff();
}

void SequenceRun::FinishWhenAllOut() {
    // The outcome is enough here, even a refusal, because no further reading will come to try
    // again with.
    if (panelEnding_ && phase_ == Phase::SwitchingOff && asked_ == 0) phase_ = Phase::Finished;
}

void SequenceRun::NoteTypedSetpoint(std::string command) {
    if (phase_ != Phase::Running) return;
    // The current number of results fixes the setpoint's place among them for the report.
    typed_.push_back(TypedSetpoint{round_, step_, std::move(command), results_.size()});
}

bool SequenceRun::AllPassed() const {
    // A run that was stopped has not passed, even if each check made until then did.
    if (phase_ != Phase::Finished || stopReason_) return false;
    return std::none_of(results_.begin(), results_.end(),
                        [](const StepResult& r) { return r.outcome == Outcome::Fail; });
}

std::string SequenceRun::StopText() const {
    if (!stopReason_) return {};
    std::string text = StopReasonText(*stopReason_);
    if (!stopDetail_.empty()) text += ": " + stopDetail_;
    return text;
}

std::string SequenceRun::StatusText() const {
    const std::string step = "step " + std::to_string(step_ + 1) + "/" + std::to_string(steps_.size());
    const std::string round = options_.repeat > 1
                                  ? ", round " + std::to_string(round_) + "/" + std::to_string(options_.repeat)
                                  : std::string();
    const std::string ending = stopReason_ ? StopText() : "completed";
    switch (phase_) {
        case Phase::Idle: return "not started";
        case Phase::WaitingForSupply: return "waiting for the supply";
        case Phase::Running: return step + round;
        case Phase::SwitchingOff: return ending + ", waiting to switch the output off";
        case Phase::Finished: break;
    }
    return ending;
}

// Adds what is left of the current step, the later steps of this round and the rounds still to
// come. With dwells of 10, 20 and 30 s and a repeat of 2, 5 s before the end of round 1's second
// step, that is 5 + 30 + 60 = 95 s. A step waiting for its reading adds nothing of its own.
SequenceRun::Clock::duration SequenceRun::TimeLeft(Clock::time_point now) const {
    using Seconds = std::chrono::duration<double>;
    if (phase_ == Phase::SwitchingOff || phase_ == Phase::Finished) return Clock::duration::zero();
    double listSeconds = 0;
    for (const Step& s : steps_) listSeconds += s.dwellSeconds;
    double laterSeconds = 0;
    for (std::size_t i = step_ + 1; i < steps_.size(); ++i) laterSeconds += steps_[i].dwellSeconds;
    Clock::duration current = Clock::duration::zero();
    if (phase_ != Phase::Running || stepPhase_ == StepPhase::Sending) {
        current = std::chrono::duration_cast<Clock::duration>(
            Seconds(phase_ == Phase::Running ? CurrentStep().dwellSeconds : 0));
        // Before the first step the whole list is still ahead, the first step included, which the
        // sum above leaves out.
        if (phase_ != Phase::Running) laterSeconds = listSeconds;
    } else if (stepPhase_ == StepPhase::Dwelling) {
        current = std::max(dwellEnd_ - now, Clock::duration::zero());
    }
    const double rest = laterSeconds + (options_.repeat - round_) * listSeconds;
    return current + std::chrono::duration_cast<Clock::duration>(Seconds(rest));
}

}  // namespace sequence

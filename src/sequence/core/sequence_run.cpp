#include "sequence/sequence_run.h"

#include <algorithm>
#include <array>

#include "protocol/protocol.h"
#include "sequence/run_texts.h"
#include "sequence/step_commands.h"

namespace sequence {
namespace {

// A reading counts for a step from the second Readings after its commands
// went out; the same holds for what a reading says of the output key.
constexpr int kFreshAfter = 2;

// How long a step waits for its reading past the dwell, in poll cycles.
constexpr int kAwaitCycles = 2;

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
    for (const Quantity& q : kChecked) {
        if ((step.*q.bounds).IsSet() && !Usable(readings[q.id])) return false;
    }
    return true;
}

std::string Failures(const Readings& readings, const Step& step) {
    std::string failures;
    for (const Quantity& q : kChecked) {
        const Bounds& bounds = step.*q.bounds;
        if (!bounds.IsSet()) continue;
        const Reading& reading = readings[q.id];
        const double value = *reading.value;
        if (bounds.Holds(value)) continue;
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
        case StopReason::Local: break;
    }
    return "the supply went into local operation";
}

const char* OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Pass: return "pass";
        case Outcome::Fail: return "fail";
        case Outcome::NotChecked: break;
    }
    return "not checked";
}

SequenceRun::SequenceRun(std::vector<Step> steps, Options options, CommandSink sink,
                         std::function<Clock::time_point()> now)
    : steps_(std::move(steps)), options_(options), sink_(std::move(sink)), now_(std::move(now)) {
    options_.repeat = std::max(options_.repeat, 1);
}

void SequenceRun::Start() {
    if (phase_ != Phase::Idle) return;
    phase_ = Phase::WaitingForSupply;
}

void SequenceRun::Send(std::string line, std::function<void()> sent) {
    std::weak_ptr<bool> alive = alive_;
    sink_(std::move(line), [alive, sent = std::move(sent)] {
        if (!alive.expired()) sent();
    });
}

void SequenceRun::SendOutputKey() {
    ++outputKeysPending_;
    Send(protocol::kKeyOutput, [this] { OnOutputKeySent(); });
}

void SequenceRun::OnOutputKeySent() {
    --outputKeysPending_;
    ++keysSinceReading_;
    readingsSinceOutputKey_ = 0;
    if (phase_ == Phase::SwitchingOff) SwitchOffWhenKnown();
}

void SequenceRun::BeginStep() {
    const bool firstOfRun = round_ == 1 && step_ == 0;
    std::vector<std::string> lines = StepCommands(CurrentStep());
    stepPhase_ = StepPhase::Sending;
    candidate_.reset();
    const unsigned generation = ++generation_;
    stepSendsPending_ = static_cast<int>(lines.size());
    const bool switchOn = firstOfRun && status_ && !status_->output;
    if (switchOn) ++stepSendsPending_;
    for (std::string& line : lines) Send(std::move(line), [this, generation] { OnStepSent(generation); });
    if (switchOn) {
        ++outputKeysPending_;
        Send(protocol::kKeyOutput, [this, generation] {
            OnOutputKeySent();
            OnStepSent(generation);
        });
    }
    if (stepSendsPending_ == 0) OnStepSent(generation);
}

void SequenceRun::OnStepSent(unsigned generation) {
    if (generation != generation_ || phase_ != Phase::Running || stepPhase_ != StepPhase::Sending) return;
    if (stepSendsPending_ > 0) --stepSendsPending_;
    if (stepSendsPending_ > 0) return;
    const Clock::time_point sentAt = now_();
    dwellEnd_ =
        sentAt + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(CurrentStep().dwellSeconds));
    readingsSinceStepSent_ = 0;
    stepPhase_ = StepPhase::Dwelling;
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
    results_.push_back(result);
    if (result.outcome == Outcome::Fail && step.onFail == OnFail::Stop) return Stop(StopReason::CheckFailed);
    NextStep();
}

void SequenceRun::NextStep() {
    if (++step_ == steps_.size()) {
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
    Observe(readings);
    switch (phase_) {
        case Phase::Idle:
        case Phase::Finished: return;
        case Phase::SwitchingOff: return SwitchOffWhenKnown();
        case Phase::WaitingForSupply:
            if (!online_ || !status_) return;
            if (!status_->remote) return Stop(StopReason::Local);
            phase_ = Phase::Running;
            if (steps_.empty()) return EnterSwitchingOff();
            return BeginStep();
        case Phase::Running: break;
    }
    if (!online_) return Stop(StopReason::Offline);
    if (status_ && !status_->remote) return Stop(StopReason::Local);
    if (stepPhase_ == StepPhase::Sending) return;
    if (++readingsSinceStepSent_ < kFreshAfter || !Serves(readings, CurrentStep())) return;
    candidate_ = readings;
    if (stepPhase_ == StepPhase::Awaiting) Conclude();
}

void SequenceRun::Observe(const Readings& readings) {
    online_ = readings.online;
    status_ = readings.online ? readings.status : std::nullopt;
    if (readingsSinceOutputKey_ < kFreshAfter) ++readingsSinceOutputKey_;
    keysSinceReading_ = 0;
}

void SequenceRun::OnTick(Clock::time_point now) {
    if (phase_ != Phase::Running) return;
    if (stepPhase_ == StepPhase::Dwelling && now >= dwellEnd_) {
        if (!CurrentStep().IsChecked() || candidate_) return Conclude();
        stepPhase_ = StepPhase::Awaiting;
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
        if (!stopReason_) stopReason_ = reason;
        if (phase_ == Phase::Idle) {
            phase_ = Phase::Finished;
            return;
        }
        phase_ = Phase::SwitchingOff;
        return SwitchOffWhenKnown();
    }
    if (phase_ == Phase::SwitchingOff || phase_ == Phase::Finished) return;
    stopReason_ = reason;
    EnterSwitchingOff();
}

void SequenceRun::EnterSwitchingOff() {
    phase_ = Phase::SwitchingOff;
    ++generation_;
    SwitchOffWhenKnown();
}

void SequenceRun::SwitchOffWhenKnown() {
    if (panelEnding_) {
        // No reading will come: act on what is known, once the keys still
        // queued have gone out. One reading after an output key may or may
        // not show it; then nothing is sent, as a wrong guess would switch on.
        if (outputKeysPending_ > 0) return;
        if (!status_ || readingsSinceOutputKey_ == 1) {
            phase_ = Phase::Finished;
            return;
        }
        const bool on = status_->output != (readingsSinceOutputKey_ == 0 && keysSinceReading_ % 2 == 1);
        if (on) return SendOutputKey();
        phase_ = Phase::Finished;
        return;
    }
    if (outputKeysPending_ > 0 || readingsSinceOutputKey_ < kFreshAfter || !online_ || !status_) return;
    if (status_->output) return SendOutputKey();
    phase_ = Phase::Finished;
}

void SequenceRun::NoteTypedSetpoint(std::string command) {
    if (phase_ != Phase::Running) return;
    typed_.push_back(TypedSetpoint{round_, step_, std::move(command), results_.size()});
}

bool SequenceRun::AllPassed() const {
    if (phase_ != Phase::Finished || stopReason_) return false;
    return std::none_of(results_.begin(), results_.end(),
                        [](const StepResult& r) { return r.outcome == Outcome::Fail; });
}

std::string SequenceRun::StatusText() const {
    const std::string step = "step " + std::to_string(step_ + 1) + "/" + std::to_string(steps_.size());
    const std::string round = options_.repeat > 1
                                  ? ", round " + std::to_string(round_) + "/" + std::to_string(options_.repeat)
                                  : std::string();
    const std::string ending = stopReason_ ? StopReasonText(*stopReason_) : "completed";
    switch (phase_) {
        case Phase::Idle: return "not started";
        case Phase::WaitingForSupply: return "waiting for the supply";
        case Phase::Running: return step + round;
        case Phase::SwitchingOff: return ending + ", waiting to switch the output off";
        case Phase::Finished: break;
    }
    return ending;
}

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
        if (phase_ != Phase::Running) laterSeconds = listSeconds;
    } else if (stepPhase_ == StepPhase::Dwelling) {
        current = std::max(dwellEnd_ - now, Clock::duration::zero());
    }
    const double rest = laterSeconds + (options_.repeat - round_) * listSeconds;
    return current + std::chrono::duration_cast<Clock::duration>(Seconds(rest));
}

}  // namespace sequence

/*
 * Joins a run to the session, the clock and its listeners. Nearly everything that moves the run
 * goes through Call, which holds Publish back until the outermost action has returned. Publish
 * then compares the run with the told fields, emits a signal for what moved and arms the timer for
 * the next due time. Answers that reach the run outside a Call arrive at Publish through OnMoved.
 */
#include "sequence/sequence_controller.h"

#include <algorithm>

#include "sequence/run_report.h"

namespace sequence {

SequenceController::SequenceController(supply::SupplySession& session, Clock::duration pollCycle,
                                       std::function<Clock::time_point()> now, QObject* parent)
    : QObject(parent), session_(session), pollCycle_(pollCycle), now_(std::move(now)) {
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, [this] { Tick(); });
    std::weak_ptr<bool> alive = alive_;
    // Both callbacks handed to the session capture this and are not withdrawn in the destructor.
    // Each therefore checks the weak pointer before it touches a member: alive_ goes with the
    // controller, and the pointer has then expired.
    session.AddReadingsObserver([this, alive](const Readings& readings) {
        if (!alive.expired()) Observe(readings);
    });
    // A run's commands are named as they are asked, by the step that asks them.
    session.Name(supply::Origin{supply::OriginKind::Sequence}, [this, alive] {
        std::string name = "sequence";
        if (alive.expired()) return name;
        if (!file_.empty()) name += ' ' + file_;
        // The step index counts from 0: index 2 of ramp.csv gives "sequence ramp.csv step 3".
        if (run_) name += " step " + std::to_string(run_->stepIndex() + 1);
        return name;
    });
}

SequenceController::~SequenceController() = default;

bool SequenceController::Load(std::vector<Step> steps, std::string file) {
    if (Active()) return false;
    steps_ = std::move(steps);
    file_ = std::move(file);
    // The last run goes with its steps, so Report is empty again and run() never pairs old results
    // with new steps.
    run_.reset();
    emit loaded();
    emit changed();
    return true;
}

void SequenceController::SetRecordingSource(std::function<std::string()> recordingFile) {
    recordingSource_ = std::move(recordingFile);
}

bool SequenceController::Start(int repeat) {
    if (Active() || steps_.empty()) return false;
    run_ = std::make_unique<SequenceRun>(steps_, SequenceRun::Options{repeat, pollCycle_}, session_, now_);
    // The session's answers come from its poll, outside any call here: what
    // they moved on is told from there.
    run_->OnMoved([this] { Publish(); });
    recordingFile_ = recordingSource_ ? recordingSource_() : std::string();
    started_ = std::chrono::system_clock::now();
    // The told fields start over before the run does. A count of 5 left from the last run would
    // swallow the first five results of this one.
    resultsTold_ = 0;
    phaseTold_.reset();
    statusTold_.clear();
    stopTold_ = false;
    finishedTold_ = false;
    Call([this] { run_->Start(); });
    return true;
}

void SequenceController::Stop() {
    if (run_) Call([this] { run_->Stop(StopReason::Requested); });
}

void SequenceController::PanelEnding() {
    if (run_) Call([this] { run_->Stop(StopReason::PanelEnding); });
}

void SequenceController::Observe(const Readings& readings) {
    if (Active()) Call([&] { run_->OnReadings(readings); });
}

void SequenceController::NoteTypedSetpoint(std::string command) {
    if (Active()) run_->NoteTypedSetpoint(std::move(command));
}

bool SequenceController::Active() const {
    // A run just made is still Idle and does not count as active until its Start has moved it on.
    return run_ && run_->phase() != SequenceRun::Phase::Idle && !run_->Finished();
}

std::string SequenceController::Report() const {
    return run_ ? ReportCsv(*run_, started_, recordingFile_) : std::string();
}

bool SequenceController::Ticking() const { return run_ && run_->phase() == SequenceRun::Phase::Running; }

std::optional<SequenceController::Clock::time_point> SequenceController::WakeAt() const {
    // A single shot that has fired leaves wakeAt_ set, so the timer itself is asked first.
    return wake_.isActive() ? wakeAt_ : std::nullopt;
}

void SequenceController::Tick() {
    Call([this] { run_->OnTick(now_()); });
}

void SequenceController::Arm() {
    const std::optional<Clock::time_point> due = run_ ? run_->NextDue() : std::nullopt;
    if (!due) {
        wake_.stop();
        wakeAt_.reset();
        return;
    }
    // Readings come in far more often than the due time changes; an unchanged one leaves the timer
    // alone.
    if (wake_.isActive() && wakeAt_ == due) return;
    // Rounded up: a wake before the due time would only arm the timer again.
    const auto wait =
        std::max(std::chrono::ceil<std::chrono::milliseconds>(*due - now_()), std::chrono::milliseconds::zero());
    // A wait of 1.2 ms has become 2 ms, and a due time already past 0 ms, which fires once the
    // event loop is back.
    wakeAt_ = due;
    wake_.start(wait);
}

void SequenceController::Call(const std::function<void()>& action) {
    // Calls can nest, as when the run reports a move during its own action; only at depth 0 does
    // Publish tell anything.
    ++depth_;
    action();
    --depth_;
    Publish();
}

// The told state moves before each signal, so a listener may call back in.
void SequenceController::Publish() {
    if (depth_ > 0 || !run_) return;
    // A listener may load or start anew and so destroy this run. The pointer is compared with run_
    // after signals, before it is followed again.
    const SequenceRun* run = run_.get();
    bool moved = false;
    while (run == run_.get() && resultsTold_ < run->results().size()) {
        // A copy, as the listener may make the results grow or go away while it still reads this
        // one.
        const StepResult result = run->results()[resultsTold_++];
        moved = true;
        emit stepFinished(result);
    }
    if (run != run_.get()) return;
    if (!stopTold_ && run->stopReason()) {
        stopTold_ = true;
        emit stopped(QString::fromStdString(run->StopText()));
    }
    if (run != run_.get()) return;
    // Armed before changed goes out, so that a listener asking WakeAt gets the new time.
    Arm();
    std::string status = run->StatusText();
    if (phaseTold_ != run->phase() || status != statusTold_) {
        phaseTold_ = run->phase();
        statusTold_ = std::move(status);
        moved = true;
    }
    if (moved) emit changed();
    if (run == run_.get() && run->Finished() && !finishedTold_) {
        finishedTold_ = true;
        emit runFinished(run->AllPassed());
    }
}

}  // namespace sequence

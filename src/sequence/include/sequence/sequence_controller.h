// A test sequence run beside the panel: owns the steps loaded and the run,
// feeds it the session's readings and a steady clock, and wakes only when the
// run next needs the clock (a dwell's end, the end of a wait for a reading):
// one single-shot timer, armed anew after everything that moves the run.
// The window and the command line both drive it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "readings/readings.h"
#include "sequence/sequence_run.h"
#include "sequence/sequence_step.h"
#include "supply/supply_session.h"

namespace sequence {

class SequenceController : public QObject {
    Q_OBJECT

public:
    using Clock = SequenceRun::Clock;

    // session: the supply, commanded as a sequence and read from.
    // pollCycle: one poll cycle. now: a steady clock, replaced in tests.
    SequenceController(supply::SupplySession& session, Clock::duration pollCycle,
                       std::function<Clock::time_point()> now = &Clock::now, QObject* parent = nullptr);
    ~SequenceController() override;

    // The steps of the next run, and the name of their file; refused (false)
    // while a run is active.
    bool Load(std::vector<Step> steps, std::string file = {});
    const std::vector<Step>& steps() const { return steps_; }
    // What a file's steps are held to.
    const safety::Maxima& Maxima() const { return session_.Maxima(); }

    // The file of the recording that goes on, empty for none; asked at each
    // start for the report.
    void SetRecordingSource(std::function<std::string()> recordingFile);
    // A new run of the loaded steps, repeat times; it begins once the supply
    // has answered. False while a run is active or when no steps are loaded.
    bool Start(int repeat);
    // Stop, as the user asks it.
    void Stop();
    // The panel is closing: the run stops and the output key, when needed,
    // goes out at once; finished (runFinished) once it has gone out.
    void PanelEnding();
    // A setpoint a person typed during the run, the line that went out.
    void NoteTypedSetpoint(std::string command);

    // Started and not yet finished (switching off included).
    bool Active() const;
    // The last run, or none before the first.
    const SequenceRun* run() const { return run_.get(); }
    // The last run's results as CSV; empty before the first run.
    std::string Report() const;
    // A step is running, so its clock is watched: the timer is armed for the
    // run's next due time, or will be once the step's commands are out.
    // Idle costs nothing.
    bool Ticking() const;
    // The time the timer is armed for; none while it is not.
    std::optional<Clock::time_point> WakeAt() const;
    Clock::time_point Now() const { return now_(); }

signals:
    void loaded();
    // The run's phase, status text or results moved on.
    void changed();
    void stepFinished(const sequence::StepResult& result);
    // The run's stop reason, once, as soon as it stops (not at its end).
    void stopped(const QString& reason);
    void runFinished(bool allPassed);

private:
    void Observe(const Readings& readings);
    void Tick();
    void Arm();
    void Call(const std::function<void()>& action);
    void Publish();

    supply::SupplySession& session_;
    Clock::duration pollCycle_;
    std::function<Clock::time_point()> now_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QTimer wake_;
    std::optional<Clock::time_point> wakeAt_;
    std::vector<Step> steps_;
    std::string file_;
    std::unique_ptr<SequenceRun> run_;
    std::function<std::string()> recordingSource_;
    std::string recordingFile_;
    std::chrono::system_clock::time_point started_;  // of the last run, for its report

    // What was last told, to tell only what moved.
    int depth_ = 0;
    std::size_t resultsTold_ = 0;
    std::optional<SequenceRun::Phase> phaseTold_;
    std::string statusTold_;
    bool stopTold_ = false;
    bool finishedTold_ = false;
};

}  // namespace sequence

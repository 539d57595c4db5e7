/*
 * Runs a sequence against the supply and reports on it: a line on the output stream for each
 * finished step, a diagnostic when it stops. The controller does the stepping; this code wires its
 * signals, starts a sequence given at program start, opens the window on demand and turns the
 * result into an exit status. The panel's constructor delegates to the one without a window, so a
 * given sequence has been started before the menu item is added. At the end, ReadyToEnd has to be
 * called until it returns true.
 */
#include "app/sequence_tool.h"

#include <QKeySequence>
#include <QTimer>
#include <QWidget>

#include "diagnostics/diagnose.h"
#include "menu/beside_panel.h"
#include "sequence/run_texts.h"
#include "supply/supply_session.h"

using sequence::SequenceController;

SequenceTool::SequenceTool(PanelMenu& menu, QWidget* surface, supply::SupplySession& session,
                           sequence::SequencePrompts prompts, std::chrono::milliseconds pollCycle,
                           std::function<std::string()> recordingFile, std::optional<SequenceFromStart> fromStart,
                           std::function<void()> endProgram, std::ostream& out)
    : SequenceTool(session, pollCycle, std::move(recordingFile), std::move(fromStart), std::move(endProgram), out) {
    surface_ = surface;
    prompts_ = std::move(prompts);
    menu.Add(QStringLiteral("Sequence…"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] { Open(); });
    // Once the loop runs, so that the panel's window has found its place first.
    if (fromStart_ && fromStart_->showWindow) QTimer::singleShot(0, surface, [this] { Open(); });
}

SequenceTool::SequenceTool(supply::SupplySession& session, std::chrono::milliseconds pollCycle,
                           std::function<std::string()> recordingFile, std::optional<SequenceFromStart> fromStart,
                           std::function<void()> endProgram, std::ostream& out)
    : session_(session),
      endProgram_(std::move(endProgram)),
      out_(out),
      controller_(session, pollCycle),
      fromStart_(std::move(fromStart)) {
    controller_.SetRecordingSource(std::move(recordingFile));
    // Setpoints typed by hand are passed on to the controller; sent lines of other origins are
    // ignored here.
    session.OnSent([this](const supply::Origin& origin, const std::string& line) {
        if (origin.kind == supply::OriginKind::TypedField) controller_.NoteTypedSetpoint(line);
    });
    QObject::connect(&controller_, &SequenceController::stepFinished, &controller_,
                     [this](const sequence::StepResult& result) {
                         const sequence::SequenceRun* run = controller_.run();
                         out_ << sequence::StepLine(result, run->steps().size(), run->options().repeat) << std::endl;
                     });
    QObject::connect(&controller_, &SequenceController::stopped, &controller_,
                     [](const QString& reason) { Diagnose("sequence: " + reason.toStdString()); });
    if (!fromStart_) return;
    controller_.Load(fromStart_->steps, fromStart_->name);
    if (fromStart_->endWithRun)
        QObject::connect(&controller_, &SequenceController::runFinished, &controller_, [this](bool allPassed) {
            // The first finished run settles the status; a later one must not change it or ask for
            // the end again.
            if (endStatus_) return;
            endStatus_ = allPassed ? kAllPassed : kFailedOrStopped;
            endProgram_();
        });
    // Waits for the supply's first reading by itself.
    controller_.Start(fromStart_->repeat);
}

void SequenceTool::Open() {
    // Built on first use and kept, so opening it again shows the same window.
    if (!window_) {
        window_ = std::make_unique<sequence::SequenceWindow>(controller_, prompts_);
        if (fromStart_) {
            window_->ShowLoaded(QString::fromStdString(fromStart_->name));
            window_->SetRepeat(fromStart_->repeat);
        }
    }
    ShowBesidePanel(*window_, *surface_);
}

std::optional<int> SequenceTool::ExitStatus() const {
    // No value leaves the status to the caller. With endWithRun set, a program that ends before
    // its run has finished counts as failed or stopped.
    if (!fromStart_ || !fromStart_->endWithRun) return std::nullopt;
    return endStatus_.value_or(kFailedOrStopped);
}

bool SequenceTool::ReadyToEnd() {
    const auto now = std::chrono::steady_clock::now();
    // The controller is told once; later calls only go on sending within what is left of the same
    // time limit.
    if (!endingSince_) {
        endingSince_ = now;
        controller_.PanelEnding();
    }
    const auto left = *endingSince_ + kEndingLimit - now;
    if (!controller_.Active() || left <= std::chrono::steady_clock::duration::zero()) return true;
    const bool sent = session_.SendWaitingNow(
        supply::Origin{supply::OriginKind::Sequence},
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
    // Active is asked again because the send may have changed it.
    return sent || !controller_.Active();
}

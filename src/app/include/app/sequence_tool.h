// Test sequences on the panel's context menu: "Sequence…" and Ctrl+L open the
// sequence window. The run itself lives from the start, beside the panel, so
// that one named on the command line goes without the window: each finished
// step a line on standard output, a stop its reason on standard error.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "menu/panel_menu.h"
#include "sequence/sequence_controller.h"
#include "sequence/sequence_prompts.h"
#include "sequence/sequence_step.h"
#include "sequence/sequence_window.h"

namespace supply {
class SupplySession;
}
class QWidget;

// A run asked for on the command line.
struct SequenceFromStart {
    std::string name;  // the file, as the window names it
    std::vector<sequence::Step> steps;
    int repeat = 1;
    bool endWithRun = false;  // the program ends when the run ends
    bool showWindow = true;   // the window open from the start
};

class SequenceTool {
public:
    // How long the ending panel waits for the output key to go out.
    static constexpr std::chrono::milliseconds kEndingLimit{2000};

    // Exit statuses of a program that ends with its run.
    static constexpr int kAllPassed = 0;
    static constexpr int kFailedOrStopped = 3;

    // pollCycle: one poll cycle of the panel. recordingFile: the recording's
    // file, empty for none, for the report. endProgram: asks the program to
    // end, once a run that ends it has finished. out: the step lines.
    SequenceTool(PanelMenu& menu, QWidget* surface, supply::SupplySession& session, sequence::SequencePrompts prompts,
                 std::chrono::milliseconds pollCycle, std::function<std::string()> recordingFile,
                 std::optional<SequenceFromStart> fromStart, std::function<void()> endProgram, std::ostream& out);
    // Without a panel: only the run from the command line, and no window.
    SequenceTool(supply::SupplySession& session, std::chrono::milliseconds pollCycle,
                 std::function<std::string()> recordingFile, std::optional<SequenceFromStart> fromStart,
                 std::function<void()> endProgram, std::ostream& out);
    SequenceTool(const SequenceTool&) = delete;
    SequenceTool& operator=(const SequenceTool&) = delete;

    // The panel is ending: the run stops and the output key goes out now.
    // False while that cannot be done yet (a send is going on) and its time
    // is not up; ask again later.
    bool ReadyToEnd();

    // The status the program ends with when a run from the command line ends
    // it (one cut short counts as stopped); none otherwise.
    std::optional<int> ExitStatus() const;

    sequence::SequenceController& Controller() { return controller_; }
    // Null until the window is first opened.
    sequence::SequenceWindow* Window() { return window_.get(); }
    void Open();

private:
    QWidget* surface_ = nullptr;
    supply::SupplySession& session_;
    sequence::SequencePrompts prompts_;
    std::function<void()> endProgram_;
    std::ostream& out_;
    sequence::SequenceController controller_;
    std::optional<SequenceFromStart> fromStart_;
    std::unique_ptr<sequence::SequenceWindow> window_;
    std::optional<std::chrono::steady_clock::time_point> endingSince_;
    std::optional<int> endStatus_;
};

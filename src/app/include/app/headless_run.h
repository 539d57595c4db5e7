// A run without the panel: the supply session polled by a timer at the
// panel's period, and the tools on it. No widget, no window: the failed-send
// box and every other box are lines on standard error.
#pragma once

#include <optional>

#include <QTimer>

#include "app/command_line.h"
#include "app/sequence_tool.h"
#include "app/session_tools.h"
#include "link/commio.h"
#include "panel/tx_error_report.h"
#include "record/recording.h"
#include "supply/supply_session.h"
#include "toolkit/toolkit_services.h"

class HeadlessRun {
public:
    // port and toolkit outlive the run.
    HeadlessRun(CommandLine options, CommPort& port, owl::ToolkitServices& toolkit);
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    // Until a signal or the end of a sequence; its status.
    int Run();

private:
    void AskToEnd();
    void StartPolling();

    void ShowBox(const std::string& text, const std::string& caption);

    CommandLine options_;
    owl::ToolkitServices& toolkit_;
    COMMIO channel_;
    ConfigRecord config_;
    supply::SupplySession session_{channel_};
    TxErrorReport txReport_;
    std::optional<Recording> record_;
    std::optional<SequenceTool> sequence_;
    QTimer poll_;
    // A tick is waiting in the event queue.
    bool tickQueued_ = false;
    SessionTools tools_{session_, config_, toolkit_, options_};
};

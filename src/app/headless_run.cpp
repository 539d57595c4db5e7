#include "app/headless_run.h"

#include <iostream>
#include <utility>

#include "app/app.h"
#include "menu/file_prompts.h"
#include "panel/open_failure_box.h"
#include "protocol/config.h"
#include "toolkit/toolkit_services.h"

using namespace owl;

HeadlessRun::HeadlessRun(CommandLine options, CommPort& port, ToolkitServices& toolkit)
    : options_(std::move(options)),
      toolkit_(toolkit),
      channel_(port, toolkit),
      txReport_([this] { ShowBox(kTxErrorText, kTxErrorCaption); }) {
    session_.OnSendResult(
        [this](supply::SendKind kind, std::int16_t result, bool refused) { txReport_.Sent(kind, result, refused); });
    session_.OnCycleEnd([this] { tools_.AfterCycle(); });
}

void HeadlessRun::ShowBox(const std::string& text, const std::string& caption) {
    toolkit_.MessageBox(nullptr, text, caption, MB_ICONEXCLAMATION);
}

void HeadlessRun::AskToEnd() {
    toolkit_.Post([this] {
        if (toolkit_.QuitPosted()) return;
        // A send is going on: asked again once it is out.
        if ((sequence_ && !sequence_->ReadyToEnd()) || !tools_.ReadyToEnd()) return AskToEnd();
        toolkit_.PostQuitMessage();
    });
}

// The tick goes through the event queue, as the panel's does: a send that
// waits with the loop running runs the ticks that come due meanwhile, nested
// in it, and no more than one waits.
void HeadlessRun::StartPolling() {
    const PollStart start = ReadPollStart(config_);
    TellOpenFailure(OpenPortByIndex(channel_, start.portIndex));
    QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
        if (tickQueued_) return;
        tickQueued_ = true;
        QMetaObject::invokeMethod(
            &poll_,
            [this] {
                tickQueued_ = false;
                session_.Tick();
            },
            Qt::QueuedConnection);
    });
    poll_.start(TimerElapseMs(start.periodIndex));
}

int HeadlessRun::Run() {
    // Before the first poll: a run that cannot serve what it was asked to ends.
    if (!tools_.Start([this] { AskToEnd(); })) return kUsageError;
    txReport_.OnFailure([this] { tools_.SendFailed(); });
    // The open's failure has said why nothing goes out.
    txReport_.QuietWhile([this] { return channel_.NeverOpened(); });
    record_.emplace([this](const std::string& target) { ShowBox(CannotWriteText(target), "Record readings"); });
    record_->Start(std::move(options_.recordFile));
    sequence_.emplace(
        session_, tools_.PollCycle(), [this] { return record_->Path(); },
        SequenceToRun(std::move(options_.sequence), true), [this] { AskToEnd(); }, std::cout);
    tools_.Watch(sequence_->Controller());
    session_.AddReadingsObserver([this](const Readings& r) { record_->Observe(r); });
    StartPolling();
    while (!toolkit_.PumpMessages(-1)) {
    }
    poll_.stop();
    session_.Close();
    if (channel_.CommId >= 0) ClosePort(channel_);
    // 1 however the run ends, as the panel's, unless a run from the command line ended it.
    return sequence_->ExitStatus().value_or(1);
}

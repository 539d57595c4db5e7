/*
 * Switches the supply's output off at the start of a run, at its end, or both, through one
 * session. The start request goes out once, from a readings observer; the end request is made by
 * the first ReadyToEnd, which the caller repeats until it returns true.
 */
#include "app/output_off.h"

#include "app/sequence_tool.h"
#include "supply/supply_session.h"

namespace {

constexpr supply::Origin kStart{supply::OriginKind::Start};
constexpr supply::Origin kExit{supply::OriginKind::Exit};

}  // namespace

OutputOff::OutputOff(supply::SupplySession& session, bool atStart, bool atExit)
    : session_(session), atExit_(atExit), startPending_(atStart) {
    if (!atStart) return;
    session_.AddReadingsObserver([this](const Readings&) {
        // The key toggles: it waits for a state that tells what it does.
        if (!startPending_ || !session_.Expected().output) return;
        startPending_ = false;
        session_.SetOutput(false, kStart);
    });
}

bool OutputOff::ReadyToEnd() {
    if (!atExit_) return true;
    const auto now = std::chrono::steady_clock::now();
    if (!endingSince_) {
        endingSince_ = now;
        session_.SetOutput(false, kExit);
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*endingSince_ + SequenceTool::kEndingLimit - now);
    // The limit counts from the first call, so repeated calls share one allowance; once it is used
    // up the program may end even if the send is not out.
    if (left.count() <= 0) return true;
    return session_.SendWaitingNow(kExit, static_cast<std::uint32_t>(left.count()));
}

/*
 * Recomputes the condition words from the supply's readings and the program's own state, and hands
 * them to each watching session, which latches events from what differs since it last looked.
 */
#include "scpi/instrument.h"

#include <utility>

#include "scpi/session.h"

namespace scpi {

Instrument::Instrument(supply::SupplySession& supply, std::string version)
    : supply_(supply), version_(std::move(version)) {
    // After each decode and each offline display.
    supply_.AddReadingsObserver([self = std::weak_ptr<Instrument*>(self_)](const Readings&) {
        if (const auto instrument = self.lock()) (*instrument)->Changed();
    });
}

Conditions Instrument::ConditionsNow() const {
    const safety::Protection& protection = supply_.Protection();
    const ProgramState program{sequenceRunning_, (protection.TrippedBy() & safety::kTripVoltage) != 0,
                               (protection.TrippedBy() & safety::kTripCurrent) != 0, supply_.Watchdog().Fired()};
    return ConditionsOf(supply_.Current(), program);
}

void Instrument::SetSequenceRunning(bool running) {
    if (running == sequenceRunning_) return;
    sequenceRunning_ = running;
    Changed();
}

// Kept as a bare pointer, so a session must be unwatched before it is destroyed.
void Instrument::Watch(Session& session) { watching_.push_back(&session); }

void Instrument::Unwatch(Session& session) { std::erase(watching_, &session); }

void Instrument::Changed() {
    // One snapshot serves all the sessions. See only updates a session's own status, so watching_
    // stays as it is during the loop.
    const Conditions now = ConditionsNow();
    for (Session* session : watching_) session->See(now);
}

}  // namespace scpi

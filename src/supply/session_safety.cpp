// The session's part of the safety rules: where a ramp begins and ends, the
// protection on each reading, the watchdog at each tick.
#include <string>

#include "diagnostics/diagnose.h"
#include "supply/supply_session.h"

namespace supply {

bool SupplySession::StartRamp(double volts, const Origin& origin, Done& done) {
    if (!slew_ || closed_) return false;
    std::optional<double> from;
    if (ramp_)
        from = ramp_->ramp.Last();
    else if (expected_.outputVoltage)
        from = expected_.outputVoltage->value;
    else if (readings_[kVoltage].fromSupply)
        from = readings_[kVoltage].value;
    if (!from) return false;
    // Replaced: the newer setting stands for it, as one sent would.
    EndRamp(Result::Ok());
    ramp_.emplace(RampInProgress{safety::Ramp(*from, volts, *slew_, Now()), origin, std::move(done), ++ramps_});
    return true;
}

void SupplySession::EndRamp(const Result& result) {
    if (!ramp_) return;
    Done done = std::move(ramp_->done);
    ramp_.reset();
    if (done) done(result);
}

void SupplySession::Protect() {
    const auto value = [this](ReadingId id) {
        const Reading& reading = readings_[id];
        return reading.fromSupply ? reading.value : std::nullopt;
    };
    if (protection_.Observe(value(kVoltage), value(kCurrent))) SetOutput(false, Origin{OriginKind::Protection});
}

void SupplySession::Guard() {
    if (!watchdog_.Due(ExpectedOutput() == true, Now())) return;
    Diagnose("watchdog: no network client was heard for " + std::to_string(watchdog_.Delay().count()) +
             " s with the output on: switching it off");
    SetOutput(false, Origin{OriginKind::Watchdog});
}

}  // namespace supply

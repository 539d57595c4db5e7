/*
 * Plays the supply's side of the protocol: Handle takes one received line and returns the reply,
 * which is empty for anything but a query. Other lines switch between remote and local or go
 * through Apply, which tries keys, then steps, then setpoints, and clamps the settings afterwards.
 * Readings are not stored; they are worked out for each query from the settings, the margin in use
 * and the load, so a change shows in the very next reply.
 */
#include "supply_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "state_file.h"

namespace sim {

namespace {

using protocol::FieldIndex;
using protocol::kFields;

std::string Tagged(char tag, const std::string& field) {
    return std::string(1, tag) + field + protocol::kCR + protocol::kLF;
}

// Zero-filled to the field's width with the given decimals, or fewer decimals
// when the value would not fit.
std::string Fixed(double value, FieldIndex field, int decimals) {
    const auto width = static_cast<int>(kFields[field].width);
    char text[32];
    // In a field of five characters, 12.346 with three decimals takes six, so the second pass
    // gives "12.35". At zero decimals the text is returned even if it is still too wide, which
    // ends the loop.
    for (;; --decimals) {
        std::snprintf(text, sizeof text, "%0*.*f", width, decimals, value);
        if (std::string_view(text).size() <= kFields[field].width || decimals == 0) return text;
    }
}

std::string Whole(int value, FieldIndex field) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*d", static_cast<int>(kFields[field].width), value);
    return text;
}

bool IsQuery(std::string_view line) {
    return std::any_of(protocol::kQueries.begin(), protocol::kQueries.end(),
                       [line](const char* query) { return line == query; });
}

std::optional<FieldIndex> CapitalField(char tag) {
    using namespace protocol;
    for (FieldIndex field : {kV, kA, kW, kU, kI, kP, kB, kD}) {
        if (kFields[field].tag == tag) return field;
    }
    return std::nullopt;
}

// The number after a setpoint's command letters and space, as in its format.
std::optional<double> SetpointNumber(std::string_view line, const char* format) {
    // The command's letters are the part of the format before '%', so reading follows the same
    // protocol constant that describes the setpoint.
    const std::string_view head(format, std::string_view(format).find('%'));
    if (!line.starts_with(head)) return std::nullopt;
    const auto text = line.substr(head.size());
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must reach the end of the line, and "inf" or "nan", which from_chars accepts, is
    // refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) return std::nullopt;
    return number;
}

}  // namespace

SupplyModel::SupplyModel(PowerOn start)
    : settings_(Clamped(start.settings)),
      loadOhms_(start.loadOhms),
      output_(start.output),
      remote_(start.remote),
      overtemp_(start.overtemp),
      locked_(start.locked),
      statePath_(std::move(start.statePath)) {}

// Queries are answered in local operation too, and the two mode commands come before the test of
// remote_, or a supply in local could not be brought back. Other lines received in local are
// dropped without a reply.
std::string SupplyModel::Handle(std::string_view line) {
    if (IsQuery(line)) return Reply(line.front());
    if (line == protocol::kGoRemote) {
        remote_ = true;
    } else if (line == protocol::kGoLocal) {
        remote_ = false;
    } else if (remote_) {
        Apply(line);
    }
    return {};
}

std::string SupplyModel::Reply(char query) const {
    using namespace protocol;
    if (query == kStatusTag) return Tagged(kStatusTag, Status());
    const auto field = CapitalField(query);
    if (!field) return {};
    const double volts = OutputVolts();
    // The load is a plain resistor: 12 V on 25 ohms reads as 0.48 A and 5.76 W, sent with one
    // decimal as 5.8.
    const double amps = volts / loadOhms_;
    // Picks the lower-case tag when the pointer stands on this limit; this is how a panel learns
    // the selection.
    const auto tag = [this](FieldIndex capital, FieldIndex lower, Selection selects) {
        return kFields[selection_ == selects ? lower : capital].tag;
    };
    switch (*field) {
        case kV: return Tagged(kFields[kV].tag, Fixed(volts, kV, 2));
        case kA: return Tagged(kFields[kA].tag, Fixed(amps, kA, 3));
        case kW: return Tagged(kFields[kW].tag, Fixed(volts * amps, kW, 1));
        case kU: return Tagged(tag(kU, kLowerU, Selection::kVoltageLimit), Whole(settings_.limitVolts, kU));
        case kI:
            return Tagged(tag(kI, kLowerI, Selection::kCurrentLimit), Fixed(settings_.limitCentiamps / 100.0, kI, 2));
        case kP: return Tagged(tag(kP, kLowerP, Selection::kPowerLimit), Whole(settings_.limitWatts, kP));
        case kB: return Tagged(kFields[kB].tag, Whole(settings_.marginPlus, kB));
        case kD: return Tagged(kFields[kD].tag, Whole(settings_.marginMinus, kD));
        default: return {};
    }
}

std::string SupplyModel::Status() const {
    using namespace protocol;
    std::string flags(kStatusWidth, '0');
    const auto mark = [&flags](StatusPosition position, bool set) {
        // Status positions count from 1, string indexes from 0.
        if (set) flags[position - 1] = kFlagSet;
    };
    mark(kPosOutput, output_);
    mark(kPosOvertemp, overtemp_);
    mark(kPosFine, fine_);
    mark(kPosRemote, remote_);
    mark(kPosLocked, locked_);
    return flags;
}

// Stops at the first kind that takes the line; an unknown line changes nothing. The appliers may
// leave a value out of range, and clamping here brings it back before anything reads it. A lowered
// voltage limit also pulls the set voltage down with it.
void SupplyModel::Apply(std::string_view line) {
    if (!ApplyKey(line) && !ApplyStep(line)) ApplySetpoint(line);
    settings_ = Clamped(settings_);
}

bool SupplyModel::ApplyKey(std::string_view line) {
    using namespace protocol;
    if (line == kKeyFine) {
        fine_ = true;
    } else if (line == kKeyNorm) {
        fine_ = false;
    } else if (line == kKeyOutput) {
        output_ = !output_;
    } else if (line == kKeyMarginPlus) {
        margin_ = Margin::kPlus;
    } else if (line == kKeyMarginMinus) {
        margin_ = Margin::kMinus;
    } else if (line == kKeyMarginNorm) {
        margin_ = Margin::kNominal;
    } else if (line == kSave) {
        // A failed save goes to stderr only, as the protocol reply is empty either way. Without a
        // state path the key is accepted and does nothing.
        if (!statePath_.empty() && !SaveSettings(statePath_, settings_)) {
            std::fprintf(stderr, "supply-sim: cannot save to %s\n", statePath_.c_str());
        }
    } else {
        return false;
    }
    return true;
}

// Sizes are in each setting's own unit: a normal step of the output voltage is 10 centivolts, or
// 0.1 V, and a fine one 0.01 V. A step down from 0 goes negative until Apply clamps it.
bool SupplyModel::ApplyStep(std::string_view line) {
    struct Step {
        protocol::StepPair lines;
        int Settings::*value;
        int normal;
        int fine;
        std::optional<Selection> selects;  // nullopt: the pointer stays
    };
    static const Step kSteps[] = {
        {protocol::kStepVoltageLimit, &Settings::limitVolts, 1, 1, Selection::kVoltageLimit},
        {protocol::kStepCurrentLimit, &Settings::limitCentiamps, 10, 1, Selection::kCurrentLimit},
        {protocol::kStepPowerLimit, &Settings::limitWatts, 10, 1, Selection::kPowerLimit},
        {protocol::kStepOutputVoltage, &Settings::setCentivolts, 10, 1, Selection::kNone},
        {protocol::kStepMarginPlus, &Settings::marginPlus, 1, 1, std::nullopt},
        {protocol::kStepMarginMinus, &Settings::marginMinus, 1, 1, std::nullopt},
    };
    for (const auto& step : kSteps) {
        const bool up = line == step.lines.up;
        if (!up && line != step.lines.down) continue;
        const int size = fine_ ? step.fine : step.normal;
        settings_.*step.value += up ? size : -size;
        // Stepping a limit moves the pointer to it and stepping the output voltage clears it,
        // while margin steps leave it alone.
        if (step.selects) selection_ = *step.selects;
        return true;
    }
    return false;
}

// Sets a value outright, scaled to the stored unit: 12.34 V becomes 1234 centivolts. Unlike a
// step, it leaves the pointer where it is.
bool SupplyModel::ApplySetpoint(std::string_view line) {
    struct Setpoint {
        const char* format;
        int Settings::*value;
        double scale;
    };
    static const Setpoint kSetpoints[] = {
        {protocol::kSetOutputVoltage, &Settings::setCentivolts, 100.0},
        {protocol::kSetVoltageLimit, &Settings::limitVolts, 1.0},
        {protocol::kSetCurrentLimit, &Settings::limitCentiamps, 100.0},
        {protocol::kSetPowerLimit, &Settings::limitWatts, 1.0},
    };
    for (const auto& setpoint : kSetpoints) {
        const auto number = SetpointNumber(line, setpoint.format);
        // Either the letters belong to another setpoint or the number is malformed; in the second
        // case no later entry matches unless its letters do.
        if (!number) continue;
        // Bounded before rounding so that a huge number cannot overflow; the
        // real range comes from Clamped.
        settings_.*setpoint.value = static_cast<int>(std::lround(std::clamp(*number * setpoint.scale, -1.0, 1e6)));
        return true;
    }
    return false;
}

// The lowest of the wanted voltage and the three limits wins. With 12 V set, limits of 15 V, 1 A
// and 60 W and a load of 5 ohms, current allows 5 V and power about 17.3 V, so the output is 5 V.
// A margin changes only the wanted voltage, not the limits.
double SupplyModel::OutputVolts() const {
    if (!output_) return 0.0;
    double target = settings_.setCentivolts / 100.0;
    if (margin_ == Margin::kPlus) target *= 1.0 + settings_.marginPlus / 100.0;
    if (margin_ == Margin::kMinus) target *= 1.0 - settings_.marginMinus / 100.0;
    const double byCurrent = settings_.limitCentiamps / 100.0 * loadOhms_;
    // From P = V² / R, the voltage at which the load draws the power limit.
    const double byPower = std::sqrt(settings_.limitWatts * loadOhms_);
    // A minus margin above 100 percent would make the target negative; the output stops at zero.
    return std::max(0.0, std::min({target, static_cast<double>(settings_.limitVolts), byCurrent, byPower}));
}

}  // namespace sim

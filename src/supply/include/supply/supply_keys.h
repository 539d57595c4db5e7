// The supply's own keys and what each does to the state the session expects.
#pragma once

#include <array>

#include "protocol/protocol.h"

namespace supply {

// Each value is also the key's row in kKeys, counted from 0, and kCount, which must stay last,
// gives the table its size. A new key therefore needs a row at the same place in the table.
enum class Key {
    Norm,
    Fine,
    Output,
    MarginPlus,
    MarginMinus,
    MarginNorm,
    Save,
    GoRemote,
    GoLocal,
    OutputVoltageUp,
    OutputVoltageDown,
    VoltageLimitUp,
    VoltageLimitDown,
    CurrentLimitUp,
    CurrentLimitDown,
    PowerLimitUp,
    PowerLimitDown,
    MarginPlusUp,
    MarginPlusDown,
    MarginMinusUp,
    MarginMinusDown,
    kCount
};

// What a line does to the expected state once it has gone out. A step of the
// encoder moves a setpoint by the supply's own amount: what was sent of it
// no longer tells its value.
enum class Effect {
    // The line goes out but changes nothing in the expected state, as with Save and the margin
    // keys.
    None,
    // Relative, unlike the remote and fine effects below, which name the state they lead to: what
    // this one gives depends on whether the output was on before.
    ToggleOutput,
    RemoteOn,
    RemoteOff,
    FineOn,
    FineOff,
    // No row of kKeys has one of the four Set effects: a key's line is fixed, and these go with a
    // value.
    SetOutputVoltage,
    SetVoltageLimit,
    SetCurrentLimit,
    SetPowerLimit,
    // Up and down share one effect, because the direction does not make the new value known.
    StepOutputVoltage,
    StepVoltageLimit,
    StepCurrentLimit,
    StepPowerLimit,
};

struct KeySpec {
    Key key;
    const char* line;
    Effect effect;
    // Not unique: GoRemote and GoLocal are both "key REM", so a key cannot be looked up by its
    // name.
    const char* name;  // the key as the panel labels it
};

// clang-format off
inline constexpr std::array<KeySpec, static_cast<std::size_t>(Key::kCount)> kKeys = {{
    {Key::Norm,              protocol::kKeyNorm,                 Effect::FineOff,           "key N"},
    {Key::Fine,              protocol::kKeyFine,                 Effect::FineOn,            "key F"},
    {Key::Output,            protocol::kKeyOutput,               Effect::ToggleOutput,      "key I/O"},
    {Key::MarginPlus,        protocol::kKeyMarginPlus,           Effect::None,              "key %+"},
    {Key::MarginMinus,       protocol::kKeyMarginMinus,          Effect::None,              "key %-"},
    {Key::MarginNorm,        protocol::kKeyMarginNorm,           Effect::None,              "key Nor."},
    {Key::Save,              protocol::kSave,                    Effect::None,              "key Save"},
    {Key::GoRemote,          protocol::kGoRemote,                Effect::RemoteOn,          "key REM"},
    {Key::GoLocal,           protocol::kGoLocal,                 Effect::RemoteOff,         "key REM"},
    {Key::OutputVoltageUp,   protocol::kStepOutputVoltage.up,    Effect::StepOutputVoltage, "encoder up"},
    {Key::OutputVoltageDown, protocol::kStepOutputVoltage.down,  Effect::StepOutputVoltage, "encoder down"},
    {Key::VoltageLimitUp,    protocol::kStepVoltageLimit.up,     Effect::StepVoltageLimit,  "encoder up (U)"},
    {Key::VoltageLimitDown,  protocol::kStepVoltageLimit.down,   Effect::StepVoltageLimit,  "encoder down (U)"},
    {Key::CurrentLimitUp,    protocol::kStepCurrentLimit.up,     Effect::StepCurrentLimit,  "encoder up (I)"},
    {Key::CurrentLimitDown,  protocol::kStepCurrentLimit.down,   Effect::StepCurrentLimit,  "encoder down (I)"},
    {Key::PowerLimitUp,      protocol::kStepPowerLimit.up,       Effect::StepPowerLimit,    "encoder up (P)"},
    {Key::PowerLimitDown,    protocol::kStepPowerLimit.down,     Effect::StepPowerLimit,    "encoder down (P)"},
    {Key::MarginPlusUp,      protocol::kStepMarginPlus.up,       Effect::None,              "%+ adjuster up"},
    {Key::MarginPlusDown,    protocol::kStepMarginPlus.down,     Effect::None,              "%+ adjuster down"},
    {Key::MarginMinusUp,     protocol::kStepMarginMinus.up,      Effect::None,              "%- adjuster up"},
    {Key::MarginMinusDown,   protocol::kStepMarginMinus.down,    Effect::None,              "%- adjuster down"},
}};
// clang-format on

static_assert(
    [] {
        // Checked while compiling, so a misplaced row stops the build. A row left out at the end
        // is caught too: it would be zero-filled, its key would read as Norm, which is 0, and that
        // does not match position 20.
        for (std::size_t k = 0; k < kKeys.size(); ++k)
            if (kKeys[k].key != static_cast<Key>(k)) return false;
        return true;
    }(),
    "the key table is in the keys' order");

// Plain indexing, made right by the order check above: Key::Save is 6 and finds the seventh row.
// Key::kCount is no key and must not be passed, as it lies one past the end.
constexpr const KeySpec& SpecOf(Key key) { return kKeys[static_cast<std::size_t>(key)]; }

}  // namespace supply

// The supply's own keys and what each does to the state the session expects.
#pragma once

#include <array>

#include "protocol/protocol.h"

namespace supply {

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
    None,
    ToggleOutput,
    RemoteOn,
    RemoteOff,
    FineOn,
    FineOff,
    SetOutputVoltage,
    SetVoltageLimit,
    SetCurrentLimit,
    SetPowerLimit,
    StepOutputVoltage,
    StepVoltageLimit,
    StepCurrentLimit,
    StepPowerLimit,
};

struct KeySpec {
    Key key;
    const char* line;
    Effect effect;
};

// clang-format off
inline constexpr std::array<KeySpec, static_cast<std::size_t>(Key::kCount)> kKeys = {{
    {Key::Norm,              protocol::kKeyNorm,                 Effect::FineOff},
    {Key::Fine,              protocol::kKeyFine,                 Effect::FineOn},
    {Key::Output,            protocol::kKeyOutput,               Effect::ToggleOutput},
    {Key::MarginPlus,        protocol::kKeyMarginPlus,           Effect::None},
    {Key::MarginMinus,       protocol::kKeyMarginMinus,          Effect::None},
    {Key::MarginNorm,        protocol::kKeyMarginNorm,           Effect::None},
    {Key::Save,              protocol::kSave,                    Effect::None},
    {Key::GoRemote,          protocol::kGoRemote,                Effect::RemoteOn},
    {Key::GoLocal,           protocol::kGoLocal,                 Effect::RemoteOff},
    {Key::OutputVoltageUp,   protocol::kStepOutputVoltage.up,    Effect::StepOutputVoltage},
    {Key::OutputVoltageDown, protocol::kStepOutputVoltage.down,  Effect::StepOutputVoltage},
    {Key::VoltageLimitUp,    protocol::kStepVoltageLimit.up,     Effect::StepVoltageLimit},
    {Key::VoltageLimitDown,  protocol::kStepVoltageLimit.down,   Effect::StepVoltageLimit},
    {Key::CurrentLimitUp,    protocol::kStepCurrentLimit.up,     Effect::StepCurrentLimit},
    {Key::CurrentLimitDown,  protocol::kStepCurrentLimit.down,   Effect::StepCurrentLimit},
    {Key::PowerLimitUp,      protocol::kStepPowerLimit.up,       Effect::StepPowerLimit},
    {Key::PowerLimitDown,    protocol::kStepPowerLimit.down,     Effect::StepPowerLimit},
    {Key::MarginPlusUp,      protocol::kStepMarginPlus.up,       Effect::None},
    {Key::MarginPlusDown,    protocol::kStepMarginPlus.down,     Effect::None},
    {Key::MarginMinusUp,     protocol::kStepMarginMinus.up,      Effect::None},
    {Key::MarginMinusDown,   protocol::kStepMarginMinus.down,    Effect::None},
}};
// clang-format on

static_assert(
    [] {
        for (std::size_t k = 0; k < kKeys.size(); ++k)
            if (kKeys[k].key != static_cast<Key>(k)) return false;
        return true;
    }(),
    "the key table is in the keys' order");

constexpr const KeySpec& SpecOf(Key key) { return kKeys[static_cast<std::size_t>(key)]; }

}  // namespace supply

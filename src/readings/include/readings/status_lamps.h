// The status lamps: the flag of the supply's status each shows, its control
// on the panel, whose text is the lamp's word, and whether it is lit while the
// flag is set.
#pragma once

#include "protocol/decode.h"
#include "resources/panel_1001.h"

struct StatusLamp {
    bool decode::Status::*flag;
    int lamp;
    bool litWhenSet;
};

// clang-format off
inline constexpr StatusLamp kStatusLamps[] = {
    {&decode::Status::output, kIdLampOff, false},
    {&decode::Status::output, kIdLampOn, true},
    {&decode::Status::overtemp, kIdLampOvertemp, true},
    {&decode::Status::fine, kIdLampFine, true},
    {&decode::Status::remote, kIdLampRemote, true},
    {&decode::Status::locked, kIdLampLocked, true},
};
// clang-format on

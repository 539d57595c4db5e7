// For tests that run the whole program: the globals anew, the frame's too.
#pragma once

#include "app/app.h"
#include "fakes/program_state.h"

class FreshProgram : public FreshGlobals {
public:
    FreshProgram() { MyWin = nullptr; }
};

// For tests that run the whole program: the frame's global anew.
#pragma once

#include "app/app.h"

class FreshProgram {
public:
    FreshProgram() { MyWin = nullptr; }
};

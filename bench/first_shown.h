// Notes the moment the first top-level window is exposed: prints
// "shown <CLOCK_MONOTONIC ns>" on standard output, then runs then().
#pragma once

#include <functional>

// Needs the application object; call before any window is shown.
void WatchFirstShown(std::function<void()> then = {});
// The same, then ends the program at once, without taking it down, so that a
// tool counting the work done counts the start-up alone.
void ExitWhenShown();

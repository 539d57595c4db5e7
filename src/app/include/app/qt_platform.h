// Starts a program on Qt: the application object, the real toolkit services
// and the real serial port table, then the program's entry.
#pragma once

#include <functional>

// headless: on Qt's offscreen platform, with boxes written to standard error.
int RunOnQt(int argc, char** argv, const std::function<int(int, char**)>& entry, bool headless = false);

// Starts a program on Qt: the application object, the real toolkit services
// and the real serial port table, then the program's entry.
#pragma once

#include <functional>

// With widgets, on the platform Qt chooses.
int RunOnQt(int argc, char** argv, const std::function<int(int, char**)>& entry);
// Without any: Qt Core's application and no platform, with boxes written to
// standard error.
int RunHeadless(int argc, char** argv, const std::function<int()>& entry);

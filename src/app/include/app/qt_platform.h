// Starts a program on Qt: the application object, the real toolkit services
// and the real serial port table, then the program's entry.
#pragma once

#include <functional>

class CommPort;
namespace owl {
class ToolkitServices;
}

// What the entry is handed; it lives as long as the entry runs.
struct Platform {
    owl::ToolkitServices& toolkit;
    CommPort& ports;
};

// With widgets, on the platform Qt chooses.
int RunOnQt(int argc, char** argv, const std::function<int(const Platform&)>& entry);
// Without any: Qt Core's application and no platform, with boxes written to
// standard error.
int RunHeadless(int argc, char** argv, const std::function<int(const Platform&)>& entry);

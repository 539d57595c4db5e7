// The panel program exactly as its own main starts it, tools and all, with the
// first shown window noted on standard output.
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/panel_tools.h"
#include "app/qt_platform.h"
#include "first_shown.h"

int main(int argc, char** argv) {
    const ParsedCommandLine parsed =
        ParseCommandLine(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
    if (!parsed.run) return parsed.exitStatus;
    return RunOnQt(argc, argv, [&](int, char**) {
        WatchFirstShown();
        return RunPanel(*parsed.run);
    });
}

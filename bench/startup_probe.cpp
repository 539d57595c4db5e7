// The panel program exactly as its own main starts it, tools and all, with the
// first shown window noted on standard output. With --exit-when-shown as its
// first argument it ends right there.
#include <cstring>

#include "app/panel_tools.h"
#include "first_shown.h"

int main(int argc, char** argv) {
    const bool exitWhenShown = argc > 1 && std::strcmp(argv[1], "--exit-when-shown") == 0;
    if (exitWhenShown) {
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    return ProgramMain(argc, argv, [exitWhenShown] { exitWhenShown ? ExitWhenShown() : WatchFirstShown(); });
}

// The panel program exactly as its own main starts it, tools and all, with the
// first shown window noted on standard output.
#include "app/panel_tools.h"
#include "first_shown.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv, [] { WatchFirstShown(); }); }

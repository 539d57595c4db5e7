// The panel program exactly as its own main starts it, with the first shown
// window noted on standard output.
#include "app/app.h"
#include "app/qt_platform.h"
#include "first_shown.h"

namespace {

int WatchedEntry(int argc, char** argv) {
    WatchFirstShown();
    return OwlMain(argc, argv);
}

}  // namespace

int main(int argc, char** argv) { return RunOnQt(argc, argv, WatchedEntry); }

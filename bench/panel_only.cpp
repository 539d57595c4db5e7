// The panel as the original program runs it, without the tools beyond its own
// keys: the floor that the tools' cost is measured against.
#include "app/app.h"
#include "app/qt_platform.h"

int main(int argc, char** argv) { return RunOnQt(argc, argv, OwlMain); }

// The panel as OwlMain runs it on Qt, without the tools beyond its own keys (context
// menu, port bindings, reconnect, signals, recording, trend): the floor that
// the tools' cost is measured against.
#include "app/app.h"
#include "app/qt_platform.h"

int main(int argc, char** argv) {
    return RunOnQt(argc, argv, [](const Platform& platform) { return OwlMain(platform.ports, platform.toolkit); });
}

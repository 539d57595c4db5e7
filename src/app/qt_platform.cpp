#include "app/qt_platform.h"

#include <memory>

#include <QApplication>

#include "app/headless.h"
#include "link/posix_comm_port.h"
#include "toolkit/qt_services.h"

using namespace owl;

int RunOnQt(int argc, char** argv, const std::function<int(int, char**)>& entry, bool headless) {
    if (headless) ChooseHeadlessPlatform();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<QtToolkitServices> services =
        headless ? std::make_unique<HeadlessToolkitServices>() : std::make_unique<QtToolkitServices>();
    SetToolkit(services.get());
    // The channel closes a forgotten port during static finalisation, after
    // this function has returned: the port table must outlive it.
    SetPort(new PosixCommPort);
    const int status = entry(argc, argv);
    SetToolkit(nullptr);
    return status;
}

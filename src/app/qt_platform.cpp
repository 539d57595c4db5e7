/*
 * Runs an entry function inside a Qt application, with or without windows, and returns its status.
 * The application object is built first and the services next, so both outlive the ports and the
 * entry's work.
 */
#include "app/qt_platform.h"

#include <QApplication>
#include <QCoreApplication>

#include "app/headless.h"
#include "link/posix_comm_port.h"
#include "toolkit/qt_services.h"

using namespace owl;

namespace {

int WithServices(QtToolkitServices& services, const std::function<int(const Platform&)>& entry) {
    // The toolkit's own windows, timers and boxes find the services installed.
    SetToolkit(&services);
    PosixCommPort ports;
    const int status = entry(Platform{services, ports});
    SetToolkit(nullptr);
    return status;
}

}  // namespace

int RunOnQt(int argc, char** argv, const std::function<int(const Platform&)>& entry) {
    QApplication app(argc, argv);
    // Otherwise Qt would end its loop by itself when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QtToolkitServices services;
    return WithServices(services, entry);
}

int RunHeadless(int argc, char** argv, const std::function<int(const Platform&)>& entry) {
    QCoreApplication app(argc, argv);
    HeadlessToolkitServices services;
    return WithServices(services, entry);
}

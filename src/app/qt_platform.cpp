#include "app/qt_platform.h"

#include <QApplication>
#include <QCoreApplication>

#include "app/headless.h"
#include "link/posix_comm_port.h"
#include "toolkit/qt_services.h"

using namespace owl;

namespace {

int WithServices(QtToolkitServices& services, const std::function<int()>& entry) {
    SetToolkit(&services);
    // The channel closes a forgotten port during static finalisation, after
    // this function has returned: the port table must outlive it.
    SetPort(new PosixCommPort);
    const int status = entry();
    SetToolkit(nullptr);
    return status;
}

}  // namespace

int RunOnQt(int argc, char** argv, const std::function<int(int, char**)>& entry) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QtToolkitServices services;
    return WithServices(services, [&] { return entry(argc, argv); });
}

int RunHeadless(int argc, char** argv, const std::function<int()>& entry) {
    QCoreApplication app(argc, argv);
    HeadlessToolkitServices services;
    return WithServices(services, entry);
}

#include "app/qt_platform.h"

#include <QApplication>

#include "link/posix_comm_port.h"
#include "toolkit/qt_services.h"

using namespace owl;

int RunOnQt(int argc, char** argv, const std::function<int(int, char**)>& entry) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QtToolkitServices services;
    SetToolkit(&services);
    // The channel closes a forgotten port during static finalisation, after
    // this function has returned: the port table must outlive it.
    SetPort(new PosixCommPort);
    const int status = entry(argc, argv);
    SetToolkit(nullptr);
    return status;
}

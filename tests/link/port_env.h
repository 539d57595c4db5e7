// A real port table installed for one test.
#pragma once

#include "link/qt_comm_port.h"

struct InstalledQtPort {
    InstalledQtPort() { SetPort(&port); }
    ~InstalledQtPort() { SetPort(previous); }
    InstalledQtPort(const InstalledQtPort&) = delete;
    InstalledQtPort& operator=(const InstalledQtPort&) = delete;

    CommPort* const previous = &Port();
    QtCommPort port;
};

// A real port table installed for one test.
#pragma once

#include "link/posix_comm_port.h"

struct InstalledPosixPort {
    InstalledPosixPort() { SetPort(&port); }
    ~InstalledPosixPort() { SetPort(previous); }
    InstalledPosixPort(const InstalledPosixPort&) = delete;
    InstalledPosixPort& operator=(const InstalledPosixPort&) = delete;

    CommPort* const previous = &Port();
    PosixCommPort port;
};

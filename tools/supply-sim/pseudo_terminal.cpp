/*
 * Opens the master, unlocks and opens the slave, sets the slave raw and makes the master
 * non-blocking, in that order, since the slave cannot be opened before grantpt and unlockpt. Both
 * descriptors stay open until destruction.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sim {

namespace {

void Check(bool ok, const char* what) {
    // Reads errno, so no other call may come between the failing one and this.
    if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
    try {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        Check(master_ >= 0, "posix_openpt");
        Check(grantpt(master_) == 0, "grantpt");
        Check(unlockpt(master_) == 0, "unlockpt");
        const char* name = ptsname(master_);
        Check(name != nullptr, "ptsname");
        // Copied because ptsname returns a static buffer that a later call overwrites.
        slavePath_ = name;
        slave_ = open(name, O_RDWR | O_NOCTTY);
        Check(slave_ >= 0, "open slave");
        termios settings{};
        Check(tcgetattr(slave_, &settings) == 0, "tcgetattr");
        cfmakeraw(&settings);
        cfsetispeed(&settings, B2400);
        cfsetospeed(&settings, B2400);
        Check(tcsetattr(slave_, TCSANOW, &settings) == 0, "tcsetattr");
        const int flags = fcntl(master_, F_GETFL);
        Check(flags >= 0 && fcntl(master_, F_SETFL, flags | O_NONBLOCK) == 0, "fcntl");
    } catch (...) {
        // A constructor that throws gets no destructor call, so the descriptors are closed here.
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
        throw;
    }
}

PseudoTerminal::~PseudoTerminal() {
    close(slave_);
    close(master_);
}

}  // namespace sim

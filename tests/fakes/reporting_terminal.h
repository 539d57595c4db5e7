// A pseudo-terminal whose slave reports its transmit queue as a serial port's
// driver does: TIOCOUTQ on any descriptor of the slave counts the bytes written
// to it that the test has not taken from the master yet. A pseudo-terminal of
// its own reports none, though it holds some 20 KB for a master that does not
// read. One at a time; ioctl and write of this test program see it.
#pragma once

#include <cstddef>
#include <string>

#include "fakes/test_terminal.h"

class ReportingTerminal : public TestTerminal {
public:
    ReportingTerminal();
    ~ReportingTerminal();
    ReportingTerminal(const ReportingTerminal&) = delete;
    ReportingTerminal& operator=(const ReportingTerminal&) = delete;

    // What TIOCOUTQ reports now.
    std::size_t Held() const;
    // Reads up to count bytes from the master, as the device sending them on.
    std::string Take(std::size_t count);
};

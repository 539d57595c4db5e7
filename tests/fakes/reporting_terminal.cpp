/*
 * Replaces write and ioctl for the test program to keep a transmit count for one terminal. Bytes
 * written to the slave raise held, TIOCOUTQ reports it, and Take lowers it. Other requests and
 * descriptors go through to the next definition of each function.
 */
#include "fakes/reporting_terminal.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>

namespace {

// The slave's device number while a ReportingTerminal lives, else 0.
std::atomic<dev_t> reportingDevice{0};
std::atomic<std::size_t> held{0};

// Compares device numbers, so a descriptor opened separately on the same slave matches too.
bool IsReporting(int fd) {
    const dev_t device = reportingDevice.load();
    struct stat st;
    return device != 0 && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    using Write = ssize_t(int, const void*, size_t);
    static Write* const next = reinterpret_cast<Write*>(dlsym(RTLD_NEXT, "write"));
    const ssize_t count = next(fd, data, size);
    // Counts what was accepted, not what was asked: a short write of 3 out of 10 adds 3.
    if (count > 0 && IsReporting(fd)) held += static_cast<std::size_t>(count);
    return count;
}

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* const argument = va_arg(args, void*);
    va_end(args);
    if (request == TIOCOUTQ && IsReporting(fd)) {
        *static_cast<int*>(argument) = static_cast<int>(held.load());
        return 0;
    }
    using Ioctl = int(int, unsigned long, ...);
    static Ioctl* const next = reinterpret_cast<Ioctl*>(dlsym(RTLD_NEXT, "ioctl"));
    return next(fd, request, argument);
}

ReportingTerminal::ReportingTerminal() {
    struct stat st;
    if (fstat(Slave(), &st) == 0) reportingDevice = st.st_rdev;
    held = 0;
}

ReportingTerminal::~ReportingTerminal() { reportingDevice = 0; }

std::size_t ReportingTerminal::Held() const { return held.load(); }

std::string ReportingTerminal::Take(std::size_t count) {
    // The bytes reach the master a moment after their write.
    std::string taken;
    while (taken.size() < count) {
        pollfd ready{Master(), POLLIN, 0};
        // Waits up to 2 seconds for each chunk; on a timeout or error the caller gets fewer bytes
        // than it asked for.
        if (poll(&ready, 1, 2000) <= 0) break;
        char chunk[256];
        const ssize_t n = read(Master(), chunk, std::min(sizeof chunk, count - taken.size()));
        if (n <= 0) break;
        taken.append(chunk, static_cast<std::size_t>(n));
    }
    // Subtracts the bytes really read, so held still covers those left in the terminal.
    held -= taken.size();
    return taken;
}

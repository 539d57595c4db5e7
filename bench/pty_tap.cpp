/*
 * Collects bytes from a pseudo-terminal on a background thread, each with its arrival time. The
 * constructor makes a wake pipe and starts the thread, which appends to received_ under the mutex
 * that both accessors take; the destructor writes to the pipe, so poll returns and the thread can
 * be joined.
 */
#include "pty_tap.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

PtyTap::PtyTap() {
    Check(pipe(wake_) == 0, "pipe");
    reader_ = std::thread([this] { Read(); });
}

PtyTap::~PtyTap() {
    const char stop = 0;
    (void)!write(wake_[1], &stop, 1);
    reader_.join();
    for (int fd : {wake_[0], wake_[1]}) close(fd);
}

void PtyTap::Read() {
    char buffer[256];
    for (;;) {
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {terminal_.Master(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before the terminal, so a stop wins even while bytes keep arriving.
        if (fds[0].revents != 0) return;
        if (fds[1].revents & POLLIN) {
            const ssize_t count = read(terminal_.Master(), buffer, sizeof buffer);
            // Taken before the lock, so a caller copying the bytes can't delay the time.
            const std::int64_t ns = MonotonicNs();
            if (count <= 0) continue;
            const std::lock_guard lock(mutex_);
            for (ssize_t i = 0; i < count; ++i) received_.push_back({buffer[i], ns});
        }
    }
}

std::vector<PtyTap::Byte> PtyTap::Received() const {
    const std::lock_guard lock(mutex_);
    return received_;
}

std::optional<std::int64_t> PtyTap::FirstByteNs() const {
    const std::lock_guard lock(mutex_);
    if (received_.empty()) return std::nullopt;
    return received_.front().ns;
}

// supply-sim: the bench supply on a pseudo-terminal, for trying the panel
// without hardware and for its end-to-end tests.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "line_framer.h"
#include "options.h"
#include "paced_output.h"
#include "pseudo_terminal.h"
#include "reply_faults.h"
#include "state_file.h"
#include "supply_model.h"

namespace {

using sim::PacedOutput;
using Clock = PacedOutput::Clock;

// Written by the signal handler so that poll wakes at once.
int gWakePipe[2] = {-1, -1};

// Only calls write, which is async-signal-safe. The result is dropped because a pipe too full to
// take the byte already holds enough to wake poll.
extern "C" void OnSignal(int) {
    const char byte = 0;
    (void)!write(gWakePipe[1], &byte, 1);
}

void CatchSignals() {
    if (pipe(gWakePipe) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    // Non-blocking, so that a burst of signals filling the pipe cannot hang the handler.
    for (int fd : gWakePipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// A symlink to the terminal for the life of the simulator. A symlink left at
// path by an earlier run is replaced; anything else there is an error.
class Link {
public:
    // An empty path means no link is wanted. When this throws, the destructor does not run, so
    // whatever stands at path is left there.
    Link(std::string path, const std::string& target) : path_(std::move(path)) {
        if (path_.empty()) return;
        struct stat info {};
        // lstat looks at the link itself, so a link whose terminal is gone is found too. Anything
        // but a link stays, and symlink then fails with EEXIST.
        if (lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) unlink(path_.c_str());
        if (symlink(target.c_str(), path_.c_str()) != 0) {
            throw std::system_error(errno, std::generic_category(), "symlink " + path_);
        }
    }
    ~Link() {
        if (!path_.empty()) unlink(path_.c_str());
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

private:
    std::string path_;
};

// One line per received line, written whole and at once so that a test can
// read the file while the simulator runs.
class ReceiveLog {
public:
    // monotonic: times from the clock's own zero, which other processes share.
    ReceiveLog(const std::string& path, bool monotonic) : start_(monotonic ? Clock::time_point() : Clock::now()) {
        if (path.empty()) return;
        // Appending keeps the lines of earlier runs.
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
    }
    ~ReceiveLog() {
        if (fd_ >= 0) close(fd_);
    }
    ReceiveLog(const ReceiveLog&) = delete;
    ReceiveLog& operator=(const ReceiveLog&) = delete;

    void Write(const std::string& line) const {
        if (fd_ < 0) return;
        // A default time_point is the clock's zero, so this one subtraction serves both time
        // bases. The cast cuts off the fraction: 4.9 ms is logged as 4.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
        const std::string entry = std::to_string(ms) + ' ' + line + '\n';
        (void)!write(fd_, entry.data(), entry.size());
    }

private:
    int fd_ = -1;
    Clock::time_point start_;
};

// How long poll may sleep; -1 is until an event. While blocked, POLLOUT does the waking, and a
// timeout would only spin on bytes the terminal refuses. Otherwise the wait is rounded up, since
// rounding 0.4 ms down to 0 would make the loop spin until the byte is due.
int PollTimeoutMs(const PacedOutput& output, bool blocked) {
    const auto wait = output.Wait(Clock::now());
    if (blocked || !wait) return -1;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*wait).count());
}

int Run(const sim::Options& options) {
    sim::PowerOn start;
    if (!options.statePath.empty()) {
        // Without a readable state file the defaults in PowerOn stand.
        if (const auto saved = sim::LoadSettings(options.statePath)) start.settings = *saved;
    }
    start.loadOhms = options.loadOhms;
    start.remote = !options.local;
    start.overtemp = options.overtemp;
    start.locked = options.locked;
    start.statePath = options.statePath;
    sim::SupplyModel model(start);

    const ReceiveLog log(options.logPath, options.logMonotonic);
    // Comes before the link is made and the path printed, so a signal sent as soon as the path is
    // read still ends the run through the destructors.
    CatchSignals();
    const sim::PseudoTerminal terminal;
    const Link link(options.link, terminal.SlavePath());
    std::printf("%s\n", terminal.SlavePath().c_str());
    // Stdout into a pipe is fully buffered, and a program waiting there for the path would
    // otherwise never see it.
    std::fflush(stdout);

    sim::LineFramer framer;
    sim::ReplyFaults faults(options.garbageRate, options.dropPercent, options.seed);
    PacedOutput output(options.baud);
    bool blocked = false;  // the terminal took no more bytes; wait until it does
    std::vector<char> buffer(4096);
    for (;;) {
        pollfd fds[2] = {{gWakePipe[0], POLLIN, 0}, {terminal.Master(), 0, 0}};
        if (!options.stall) fds[1].events = POLLIN;
        if (blocked) fds[1].events |= POLLOUT;
        // poll reports errors and hang-ups even with no events asked for. A negative descriptor
        // makes it skip the entry, so a stalled run sleeps.
        if (fds[1].events == 0) fds[1].fd = -1;
        if (poll(fds, 2, PollTimeoutMs(output, blocked)) < 0) {
            // The handler's byte is in the pipe by now, so the next poll returns at once.
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        // Returning destroys the locals in reverse order: the link goes before the terminal it
        // points to.
        if (fds[0].revents != 0) return 0;
        if (fds[1].revents & POLLOUT) blocked = false;
        if (fds[1].revents & POLLIN) {
            const ssize_t count = read(terminal.Master(), buffer.data(), buffer.size());
            if (count < 0 && errno != EAGAIN && errno != EINTR) {
                throw std::system_error(errno, std::generic_category(), "read");
            }
            // A read that found nothing gives -1, which counts here as zero bytes.
            for (const auto& line :
                 framer.Feed({buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0))})) {
                log.Write(line);
                const std::string reply = model.Handle(line);
                // The model has handled the line even when silent, so its settings still change.
                // Shape may return nothing for a dropped reply, and adding that changes no pending
                // bytes.
                if (!options.silent && !reply.empty()) output.Add(faults.Shape(reply), Clock::now());
            }
        }
        const auto now = Clock::now();
        // A view into the output's own buffer, so it must be written before Consume erases those
        // bytes. The same now goes to both, so they reckon lateness alike.
        const auto due = output.Due(now);
        if (blocked || due.empty()) continue;
        const ssize_t written = write(terminal.Master(), due.data(), due.size());
        if (written > 0) output.Consume(static_cast<std::size_t>(written), now);
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "write");
        }
        // A short write does not count as blocked: the rest stays pending and is tried again when
        // due. Only EAGAIN makes the loop wait for POLLOUT.
        blocked = written < 0 && errno == EAGAIN;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "supply-sim";
    // With argc 0 both ends of the range are argv, which gives an empty list; otherwise the
    // program name is skipped.
    const auto parsed = sim::ParseOptions(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), parsed.error.c_str(), sim::Usage(program).c_str());
        // Status 2 is for a command line not understood, 1 for a failure while running.
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(sim::Usage(program).c_str(), stdout);
        return 0;
    }
    try {
        return Run(parsed.options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
        return 1;
    }
}

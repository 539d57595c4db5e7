// Start-up of the panel against the floor program: from the spawn to the first
// shown window, to the panel's first query on its line, and the peak resident
// memory of each run. Prints medians as "name value" lines.
//   startup FLOOR PROBE RUNS
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pty_tap.h"

extern char** environ;

namespace {

constexpr std::int64_t kTimeoutNs = 10'000'000'000;

struct Run {
    double shownMs = 0;
    double queryMs = 0;  // the panel only
    long maxRssKb = 0;
};

std::vector<std::string> Environment(const PtyTap* tap) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("ZELTRIK_COM")) env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    if (tap) env.push_back("ZELTRIK_COM2=" + tap->SlavePath());
    return env;
}

struct EmptyDir {
    char path[28] = "/tmp/zeltrik-startup-XXXXXX";
    EmptyDir() {
        if (!mkdtemp(path)) throw std::runtime_error("mkdtemp");
    }
    ~EmptyDir() { rmdir(path); }
    EmptyDir(const EmptyDir&) = delete;
    EmptyDir& operator=(const EmptyDir&) = delete;
};

// Runs program in an empty working directory (no configuration file there).
// With a tap the program is the panel: it is stopped once its window is shown
// and its first query has come; the floor ends by itself.
Run Measure(const std::string& program, const PtyTap* tap, const char* option = nullptr) {
    const EmptyDir dir;
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path);
    const std::vector<std::string> env = Environment(tap);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(option), nullptr};

    const std::int64_t start = MonotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));

    std::optional<std::int64_t> shown;
    std::string text;
    bool ended = false;  // the program closed its output
    while (!shown || (tap && !tap->FirstByteNs())) {
        if (MonotonicNs() - start > kTimeoutNs || (ended && !shown)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            throw std::runtime_error(program + " showed no window or sent no query in time");
        }
        pollfd fd{shown ? -1 : out[0], POLLIN, 0};
        if (poll(&fd, 1, 1) <= 0) continue;
        char buffer[256];
        const ssize_t count = read(out[0], buffer, sizeof buffer);
        ended = count == 0;
        if (count > 0) text.append(buffer, static_cast<std::size_t>(count));
        const std::size_t at = text.find("shown ");
        const std::size_t end = text.find('\n', at);
        if (at != std::string::npos && end != std::string::npos) shown = std::stoll(text.substr(at + 6, end - at - 6));
    }
    rusage usage{};
    if (tap) {
        // Ended the way a user ends it, so that it removes its port's lock
        // file: the next start would find it stale and pay for clearing it.
        kill(pid, SIGTERM);
        const std::int64_t asked = MonotonicNs();
        while (wait4(pid, nullptr, WNOHANG, &usage) == 0) {
            if (MonotonicNs() - asked > kTimeoutNs) {
                kill(pid, SIGKILL);
                wait4(pid, nullptr, 0, &usage);
                throw std::runtime_error(program + " did not end on SIGTERM");
            }
            usleep(1000);
        }
    } else {
        wait4(pid, nullptr, 0, &usage);
    }
    close(out[0]);

    Run run;
    run.shownMs = static_cast<double>(*shown - start) / 1e6;
    if (tap) run.queryMs = static_cast<double>(*tap->FirstByteNs() - start) / 1e6;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

template <typename Field>
double Median(std::vector<Run> runs, Field field) {
    std::vector<double> values;
    for (const Run& r : runs) values.push_back(static_cast<double>(r.*field));
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Field>
double Fastest(const std::vector<Run>& runs, Field field) {
    double fastest = static_cast<double>(runs.front().*field);
    for (const Run& r : runs) fastest = std::min(fastest, static_cast<double>(r.*field));
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: startup FLOOR PROBE RUNS\n");
        return 2;
    }
    // Absolute: the programs start in a directory of their own.
    char floor[PATH_MAX], probe[PATH_MAX];
    if (!realpath(argv[1], floor) || !realpath(argv[2], probe)) {
        std::fprintf(stderr, "startup: no such program\n");
        return 2;
    }
    const int runs = std::atoi(argv[3]);
    try {
        // One start of each first, so that both find the libraries in the page cache.
        Measure(floor, nullptr);
        {
            const PtyTap tap;
            Measure(probe, &tap);
        }
        std::vector<Run> floorRuns, textRuns, panelRuns;
        for (int i = 0; i < runs; ++i) {
            floorRuns.push_back(Measure(floor, nullptr));
            textRuns.push_back(Measure(floor, nullptr, "--text"));
            const PtyTap tap;  // a new line each time: the first byte is this run's
            panelRuns.push_back(Measure(probe, &tap));
        }
        std::printf("floor_shown_ms %.1f\n", Median(floorRuns, &Run::shownMs));
        std::printf("floor_rss_kb %.0f\n", Median(floorRuns, &Run::maxRssKb));
        std::printf("text_floor_shown_ms %.1f\n", Median(textRuns, &Run::shownMs));
        std::printf("panel_shown_ms %.1f\n", Median(panelRuns, &Run::shownMs));
        std::printf("panel_query_ms %.1f\n", Median(panelRuns, &Run::queryMs));
        std::printf("panel_rss_kb %.0f\n", Median(panelRuns, &Run::maxRssKb));
        std::printf("floor_shown_fastest_ms %.1f\n", Fastest(floorRuns, &Run::shownMs));
        std::printf("text_floor_shown_fastest_ms %.1f\n", Fastest(textRuns, &Run::shownMs));
        std::printf("panel_shown_fastest_ms %.1f\n", Fastest(panelRuns, &Run::shownMs));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup: %s\n", error.what());
        return 1;
    }
    return 0;
}

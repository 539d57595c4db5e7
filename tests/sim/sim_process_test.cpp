// The built simulator on a real pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// posix_spawn wants the environment handed to it; this passes on the test's own.
extern char** environ;

namespace {

// An upper bound for the simulator to answer, so a broken one fails the test
// instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(2);

// Reads fd until the text holds end, or kPatience has passed, or the fd ends.
std::string ReadUntil(int fd, const std::string& end) {
    // Returns whatever has come when it stops, so callers judge the text and get no separate sign
    // of a timeout. A read may take bytes past end; they are returned too and not kept for the
    // next call.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (text.find(end) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{fd, POLLIN, 0};
        // The time left is worked out anew each round, so slow single bytes can't stretch the
        // limit. It is tested before poll, which would take a negative timeout as no limit at all.
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// Gives each test its own directory and at most one simulator. The descriptors and the process id
// stay at -1 until they are in use, so TearDown can tell what there is to end, also after a failed
// assertion.
class SimProcess : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "supply-sim-XXXXXX").string();
        // mkdtemp writes the name it picked over the X's in this string, so dir_ can be set only
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }

    void TearDown() override {
        if (terminal_ >= 0) close(terminal_);
        if (pid_ > 0) {
            // The check for a positive id matters: kill with -1 would signal every process the
            // user may reach. SIGKILL can't be ignored, so the wait that follows comes to an end.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) close(stdout_);
        std::filesystem::remove_all(dir_);
    }

    // Starts the simulator and returns the terminal path from its first line.
    std::string Start(std::vector<std::string> arguments) {
        int out[2];
        if (pipe(out) != 0) return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in this order. Closing out[1] before it was duplicated
        // would leave nothing to put in place of stdout.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        arguments.insert(arguments.begin(), SUPPLY_SIM_PATH);
        std::vector<char*> argv;
        // argv points into the strings of arguments, so the program path has to be inserted before
        // this loop and the vector left alone until the spawn.
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, SUPPLY_SIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copy. If this one stayed open, reading stdout_ would not end when
        // the simulator exits.
        close(out[1]);
        stdout_ = out[0];
        if (spawned != 0) {
            // After a failed spawn the id holds nothing usable; -1 keeps TearDown from signalling
            // it.
            pid_ = -1;
            return {};
        }
        const std::string line = ReadUntil(stdout_, "\n");
        // Empty when nothing was printed in time. Without a newline find gives npos, and the whole
        // text is returned.
        return line.substr(0, line.find('\n'));
    }

    bool OpenTerminal(const std::string& path) {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        terminal_ = open(path.c_str(), O_RDWR | O_NOCTTY);
        return terminal_ >= 0;
    }

    void Send(const std::string& text) const {
        // A short write counts as a failure. ASSERT_EQ returns from the function it stands in,
        // which is why Send returns void.
        ASSERT_EQ(write(terminal_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int stdout_ = -1;
    int terminal_ = -1;
};

TEST_F(SimProcess, AnswersAQueryOnTheTerminalItPrints) {
    const std::string path = Start({});
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(OpenTerminal(path)) << path;
    Send("V\r\n");
    EXPECT_EQ(ReadUntil(terminal_, "\r\n"), "V12.00\r\n");
}

// A bench compares the log's times with its own clock.
TEST_F(SimProcess, LogsTheMonotonicClockWhenAsked) {
    const auto log = dir_ / "received.log";
    const std::string path = Start({"--log", log.string(), "--log-monotonic", "--baud", "0"});
    ASSERT_TRUE(OpenTerminal(path)) << path;
    const auto Now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // The two readings enclose the moment of logging. All are whole milliseconds and may be equal,
    // so the bounds below include them.
    const long long before = Now();
    Send("F\r\n");
    // Its answer comes once the line is logged.
    ASSERT_EQ(ReadUntil(terminal_, "\r\n").rfind('F', 0), 0u);
    const long long after = Now();
    std::ifstream in(log);
    long long ms = -1;
    std::string received;
    in >> ms >> received;
    EXPECT_EQ(received, "F");
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
}

TEST_F(SimProcess, LinksLogsAndCleansUpOnSigterm) {
    const auto link = dir_ / "supply";
    const auto log = dir_ / "received.log";
    const std::string path = Start({"--link", link.string(), "--log", log.string(), "--baud", "0"});
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::read_symlink(link), path);
    ASSERT_TRUE(OpenTerminal(link.string()));
    // The text read back must be the reply to F alone, so this also shows that KRD brings no
    // reply.
    Send("KRD\r\nF\r\n");
    // The reply to F comes after both lines were handled, so both are logged.
    EXPECT_EQ(ReadUntil(terminal_, "\r\n"), "F100000\r\n");

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream entry(lines[i]);
        long long ms = -1;
        std::string received;
        entry >> ms >> received;
        EXPECT_GE(ms, 0) << lines[i];
        EXPECT_EQ(received, i == 0 ? "KRD" : "F");
    }

    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    EXPECT_EQ(ReadUntil(stdout_, "never printed"), "");  // its stdout ends when it exits
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
    // The process has been waited for and its id may be used again, so TearDown must not kill it.
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // is_symlink looks at the link itself. exists would follow it and give false for a link left
    // behind with its terminal gone.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// Runs the simulator under another name until it exits, as an install that
// renames it does.
struct Finished {
    // Stays -1 if the program never started. On Linux WIFEXITED is false for that value, so such a
    // run can't pass for a normal exit.
    int status = -1;
    std::string out;
    std::string err;
};

// The file to run and argv[0] are separate arguments of posix_spawn, so name needn't exist as a
// file. Both strings are taken by value because argv needs writable characters.
Finished RunNamed(std::string name, std::string option) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    char* argv[] = {name.data(), option.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, SUPPLY_SIM_PATH, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Both write ends must be closed here before reading, or each ReadUntil would wait out its
    // full time instead of stopping at the program's exit.
    close(out[1]);
    close(err[1]);
    Finished finished;
    if (spawned == 0) {
        // Both texts are short: neither pipe fills while the other is read.
        finished.out = ReadUntil(out[0], "never printed");
        finished.err = ReadUntil(err[0], "never printed");
        waitpid(pid, &finished.status, 0);
    }
    close(out[0]);
    close(err[0]);
    return finished;
}

// The directory part is dropped from the name, for absolute and relative paths alike. Help goes to
// stdout with status 0; an unknown option puts its message and the usage on stderr with status 2.
TEST(SimCommandLine, NamesItselfAsItWasStarted) {
    const struct {
        const char* startedAs;
        const char* option;
        int status;
        const char* out;
        const char* err;
    } kCases[] = {
        {"/usr/bin/zeltrik-sim", "--help", 0, "usage: zeltrik-sim [options]\n", ""},
        {"/usr/bin/zeltrik-sim", "--bogus", 2, "",
         "zeltrik-sim: unknown option: --bogus\nusage: zeltrik-sim [options]\n"},
        {"build/supply-sim", "--help", 0, "usage: supply-sim [options]\n", ""},
    };
    for (const auto& c : kCases) {
        const Finished run = RunNamed(c.startedAs, c.option);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == c.status) << c.option << ": " << run.status;
        // Only the beginning is compared, so the list of options after the usage line can change
        // freely.
        EXPECT_EQ(run.out.substr(0, std::string(c.out).size()), c.out) << c.option;
        EXPECT_EQ(run.err.substr(0, std::string(c.err).size()), c.err) << c.option;
        // An empty expected text matches the start of anything, so these two checks are what shows
        // that the other stream stayed silent.
        EXPECT_EQ(run.out.empty(), std::string(c.out).empty()) << c.option;
        EXPECT_EQ(run.err.empty(), std::string(c.err).empty()) << c.option;
    }
}

}  // namespace

#include "protocol/config.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diagnostics/diagnose.h"

int UpdatePeriodMs(int index) {
    constexpr int kPeriods[] = {500, 1000, 1500, 2000, 2500, 3000};
    constexpr int kCount = static_cast<int>(std::size(kPeriods));
    return index >= 0 && index < kCount ? kPeriods[index] : 1000;
}

int ReadConfigFile(const std::string& path, std::int16_t (&data)[2], std::ostream& err) {
    unsigned char bytes[kConfigFileSize];
    std::size_t count = 0;
    // Opened without waiting, so that a FIFO is found out before any read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        Diagnose("ignoring " + path + " (it is no regular file); starting as without one", err);
        return -1;
    }
    while (count < kConfigFileSize) {
        const ssize_t got = read(fd, bytes + count, kConfigFileSize - count);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        count += static_cast<std::size_t>(got);
    }
    close(fd);
    // Little-endian words; bytes the file lacks keep what data held.
    for (std::size_t i = 0; i < count; ++i) {
        const auto shift = static_cast<unsigned>((i % 2) * 8);
        auto word = static_cast<std::uint16_t>(data[i / 2]);
        word = static_cast<std::uint16_t>((word & ~(0xFFu << shift)) | (unsigned{bytes[i]} << shift));
        data[i / 2] = static_cast<std::int16_t>(word);
    }
    return static_cast<int>(count);
}

namespace {

// A plain file that stands where the configuration goes.
struct OldFile {
    bool present = false;
    bool writable = false;  // by this process, for every reason the system has
    unsigned mode = 0;      // its permission bits
};

int ProcessId() { return static_cast<int>(getpid()); }
// A process of another user still counts: only "no such process" is an end.
bool ProcessRuns(int pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }
OldFile Inspect(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // Asked of the file itself, so that modes, access lists and read-only mounts all count.
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
    return {true, fd >= 0, static_cast<unsigned>(st.st_mode & 0777)};
}
int CreateNew(const std::string& name) { return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
int OpenExisting(const std::string& name) { return open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC); }
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
bool Truncate(int fd, std::size_t size) { return ftruncate(fd, static_cast<off_t>(size)) == 0; }
bool SetMode(int fd, const std::string&, unsigned mode) { return fchmod(fd, static_cast<mode_t>(mode)) == 0; }
bool Flush(int fd) { return fsync(fd) == 0; }
bool Close(int fd) { return close(fd) == 0; }

constexpr const char* kTemporaryInfix = ".tmp-";

// The writer's process id in a temporary's name after the infix ("<pid>-<n>").
std::optional<int> WriterOf(std::string_view suffix) {
    int pid = 0;
    int attempt = 0;
    const char* end = suffix.data() + suffix.size();
    const auto [afterPid, pidError] = std::from_chars(suffix.data(), end, pid);
    if (pidError != std::errc() || pid <= 0 || afterPid == end || *afterPid != '-') return std::nullopt;
    const auto [afterAttempt, attemptError] = std::from_chars(afterPid + 1, end, attempt);
    if (attemptError != std::errc() || afterAttempt != end) return std::nullopt;
    return pid;
}

// A writer stopped in the middle of a save never renames its temporary; once
// it no longer runs, nobody will.
void RemoveStaleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = file.filename().string() + kTemporaryInfix;
    std::vector<fs::path> stale;
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::optional<int> writer = WriterOf(std::string_view(name).substr(prefix.size()));
        if (writer && !ProcessRuns(*writer)) stale.push_back(it->path());
    }
    for (const fs::path& temporary : stale) fs::remove(temporary, error);
}

// Creates a file of its own next to path, so that the rename stays on one
// file system; the caller's umask gives it the usual permissions.
int CreateTemporary(const std::string& path, std::string& name) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name = path + kTemporaryInfix + std::to_string(ProcessId()) + "-" + std::to_string(attempt);
        const int fd = CreateNew(name);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The new bytes first, then the cut: a write cut short leaves the file no
// shorter than it was.
bool WriteInPlace(const std::string& path, const unsigned char* bytes, std::size_t size) {
    const int fd = OpenExisting(path);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, bytes, size) && Truncate(fd, size) && Flush(fd);
    return Close(fd) && ok;
}

}  // namespace

bool WriteConfigFile(const std::string& path, const std::int16_t (&data)[2]) {
    unsigned char bytes[kConfigFileSize];
    for (std::size_t i = 0; i < kConfigFileSize; ++i) {
        const auto word = static_cast<std::uint16_t>(data[i / 2]);
        bytes[i] = static_cast<unsigned char>(word >> ((i % 2) * 8));
    }

    RemoveStaleTemporaries(path);
    // A file the user may not write is not replaced behind their back.
    const OldFile old = Inspect(path);
    if (old.present && !old.writable) return false;

    // The old file is replaced, not rewritten: a crash or a full disk leaves
    // either it or the whole new one, and a symbolic link is replaced, not followed.
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) {
        // A directory the user may not write, holding a file that they may.
        const bool dirRefused = errno == EACCES;
        return dirRefused && old.present && WriteInPlace(path, bytes, sizeof bytes);
    }
    bool ok = (!old.present || SetMode(fd, temporary, old.mode)) && WriteAll(fd, bytes, sizeof bytes) && Flush(fd);
    ok = Close(fd) && ok;
    std::error_code error;
    if (ok) std::filesystem::rename(temporary, path, error);
    if (!ok || error) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

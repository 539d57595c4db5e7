/*
 * Keeps two 16-bit settings, a port index and an update period index, in memory and in a small
 * file. Reading lays the bytes it finds over the caller's values, so a short or absent file leaves
 * the rest as it was. Writing fills a temporary file, flushes and closes it, and only then renames
 * it over the old one. The system calls for this sit behind small functions that have the same
 * names on Windows and elsewhere.
 */
#include "config/config.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

std::int16_t ConfigData[2] = {kDefaultPortIndex, kDefaultPeriodIndex};

int UpdatePeriodMs(int index) {
    constexpr int kPeriods[] = {500, 1000, 1500, 2000, 2500, 3000};
    constexpr int kCount = static_cast<int>(std::size(kPeriods));
    // Index 0 gives 500 ms and 5 gives 3000 ms; one outside the table, such as -1 or 6 from a
    // damaged file, gives 1000 ms.
    return index >= 0 && index < kCount ? kPeriods[index] : 1000;
}

// Returns the number of bytes read, or -1 with data untouched if the file cannot be opened.
int ReadConfigFile(const std::string& path, std::int16_t (&data)[2]) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return -1;
    unsigned char bytes[kConfigFileSize];
    const std::size_t count = std::fread(bytes, 1, kConfigFileSize, file);
    std::fclose(file);
    // Little-endian words; bytes the file lacks keep what data held.
    for (std::size_t i = 0; i < count; ++i) {
        const auto shift = static_cast<unsigned>((i % 2) * 8);
        auto word = static_cast<std::uint16_t>(data[i / 2]);
        // Replaces one byte of the word: for 0x0102 and a byte 0x05 at i = 1, the shift is 8, the
        // mask leaves 0x0002 and the result is 0x0502.
        word = static_cast<std::uint16_t>((word & ~(0xFFu << shift)) | (unsigned{bytes[i]} << shift));
        data[i / 2] = static_cast<std::int16_t>(word);
    }
    return static_cast<int>(count);
}

namespace {

#ifdef _WIN32
int ProcessId() { return _getpid(); }
int CreateNew(const std::string& name) {
    // Without _O_BINARY a byte of 0x0A would be written as CR LF.
    return _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
    return _write(fd, bytes, static_cast<unsigned>(size)) == static_cast<int>(size);
}
bool Flush(int fd) { return _commit(fd) == 0; }
bool Close(int fd) { return _close(fd) == 0; }
#else
int ProcessId() { return static_cast<int>(getpid()); }
int CreateNew(const std::string& name) {
    // O_EXCL makes an existing name fail with EEXIST, which CreateTemporary relies on to try the
    // next one.
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
bool Flush(int fd) { return fsync(fd) == 0; }
bool Close(int fd) { return close(fd) == 0; }
#endif

// Creates a file of its own next to path, so that the rename stays on one
// file system; the caller's umask gives it the usual permissions.
int CreateTemporary(const std::string& path, std::string& name) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        name = path + ".tmp-" + std::to_string(ProcessId()) + "-" + std::to_string(attempt);
        const int fd = CreateNew(name);
        // Only a name already taken leads to another attempt; any other error, such as a missing
        // directory, is returned at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool WriteConfigFile(const std::string& path, const std::int16_t (&data)[2]) {
    unsigned char bytes[kConfigFileSize];
    for (std::size_t i = 0; i < kConfigFileSize; ++i) {
        const auto word = static_cast<std::uint16_t>(data[i / 2]);
        bytes[i] = static_cast<unsigned char>(word >> ((i % 2) * 8));
    }

    // The old file is never opened for writing: a crash or a full disk leaves
    // either it or the whole new one, and a symbolic link is replaced, not followed.
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes, sizeof bytes) && Flush(fd);
    // Close comes first in the expression so that the descriptor is released even after a failed
    // write; its own failure counts as well.
    ok = Close(fd) && ok;
    std::error_code error;
    if (ok) std::filesystem::rename(temporary, path, error);
    if (!ok || error) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

#include "link/device_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// "LCK..ttyUSB0", "LCK..pts_3": named after the device the path leads to, so
// that every name of one terminal meets the same file.
std::string LockFileName(const std::string& path) {
    std::array<char, PATH_MAX> resolved{};
    std::string device = realpath(path.c_str(), resolved.data()) ? resolved.data() : path;
    constexpr std::string_view kDev = "/dev/";
    if (device.starts_with(kDev)) device.erase(0, kDev.size());
    std::replace(device.begin(), device.end(), '/', '_');
    return "LCK.." + device;
}

// The process a lock file names: its first number, 0 when it names none
// (both the UUCP "%10d\n" form and the pid-first line form give one).
long HolderNamedIn(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return 0;
    char text[64] = {};
    const ssize_t count = read(fd, text, sizeof text - 1);
    close(fd);
    if (count <= 0) return 0;
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? pid : 0;
}

bool Alive(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// Whether the process still has the device open. Pseudo-terminal numbers come
// round again, and a process may live on after it let its terminal go: its
// lock file then names the wrong holder. Where its descriptors cannot be read
// (another user's process, no /proc), it is taken to hold the device.
bool Holds(long pid, dev_t device) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = opendir(folder.c_str());
    if (!fds) return true;
    bool holds = false;
    while (const dirent* entry = readdir(fds)) {
        struct stat st;
        const std::string fd = folder + "/" + entry->d_name;
        if (entry->d_name[0] != '.' && stat(fd.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) {
            holds = true;
            break;
        }
    }
    closedir(fds);
    return holds;
}

// Makes the lock file in one step (a link of a full file), so that no other
// program ever reads it half written. False when it already exists.
bool CreateLockFile(const std::string& file, const std::string& directory) {
    const std::string draft = directory + "/.zeltrik-lock." + std::to_string(getpid());
    const int fd = open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return true;  // nowhere to write one: the flock alone holds the device
    char text[16];
    const int size = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
    const bool written = write(fd, text, static_cast<std::size_t>(size)) == size;
    close(fd);
    const bool linked = written && link(draft.c_str(), file.c_str()) == 0;
    const int linkError = errno;
    unlink(draft.c_str());
    return linked || !written || linkError != EEXIST;
}

}  // namespace

DeviceLock LockDevice(int fd, const std::string& path, const std::string& lockDirectory) {
    DeviceLock lock;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        lock.holder = HolderNamedIn(lockDirectory + "/" + LockFileName(path));
        return lock;
    }
    lock.taken = true;
    if (access(lockDirectory.c_str(), W_OK) != 0) return lock;
    const std::string file = lockDirectory + "/" + LockFileName(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (CreateLockFile(file, lockDirectory)) {
            if (access(file.c_str(), F_OK) == 0) lock.lockFile = file;
            return lock;
        }
        // Held by a program that keeps the lock file only, or left by one that
        // ended or let the device go.
        const long holder = HolderNamedIn(file);
        struct stat own;
        const bool known = fstat(fd, &own) == 0 && S_ISCHR(own.st_mode);
        if (holder != getpid() && Alive(holder) && (!known || Holds(holder, own.st_rdev))) {
            lock.taken = false;
            lock.holder = holder;
            return lock;
        }
        unlink(file.c_str());
    }
    return lock;
}

void UnlockDevice(const DeviceLock& lock) {
    if (!lock.lockFile.empty()) unlink(lock.lockFile.c_str());
}

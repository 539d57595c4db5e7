// Keeps a second program off a terminal. An flock on the open descriptor
// holds the device itself, whatever name it was opened by and whoever runs
// the program; the UUCP lock file in /var/lock is what other serial programs
// look for, and it names the holder's process.
#pragma once

#include <string>

struct DeviceLock {
    bool taken = false;
    long holder = 0;       // when refused: the process a lock file names, 0 when none does
    std::string lockFile;  // when taken: the lock file to remove, empty when none was made
};

// Locks the terminal open on fd, which was opened by path. A stale lock file
// (its process has ended, or no longer has the device open) is taken over.
DeviceLock LockDevice(int fd, const std::string& path, const std::string& lockDirectory = "/var/lock");
// Removes the lock file; the flock ends with the descriptor.
void UnlockDevice(const DeviceLock& lock);

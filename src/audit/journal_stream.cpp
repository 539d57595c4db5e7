/*
 * Compares the device and inode named in JOURNAL_STREAM with those of descriptor 2.
 */
#include "audit/journal_stream.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

bool StandardErrorIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (stream == nullptr) return false;
    // "device:inode", as systemd.exec documents it.
    unsigned long long device = 0, inode = 0;
    char rest = 0;
    // The %c must find nothing: 8:1234 converts two fields and passes, 8:1234x converts three and
    // is turned down.
    if (std::sscanf(stream, "%llu:%llu%c", &device, &inode, &rest) != 2) return false;
    struct stat err {};
    if (::fstat(2, &err) != 0) return false;
    return static_cast<unsigned long long>(err.st_dev) == device &&
           static_cast<unsigned long long>(err.st_ino) == inode;
}

// A recording's target, opened for appending, one row a snapshot: a file, or a
// stream that cannot seek (a pipe, a FIFO, a terminal), which gets the header
// first. Nothing here ever waits for the target: what a stream does not take
// at once waits in a bounded buffer for the next row.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "readings/panel_snapshot.h"

class CsvFile {
public:
    // A reader further behind than this stops the recording.
    static constexpr std::size_t kMostPending = 64 * 1024;

    // Null when the target cannot be opened or its header not written; then
    // reason tells why where the system's error would not. The header goes
    // only into a new or empty file; earlier rows are never touched, but a
    // last row cut short (a full disk) gets its line end first.
    static std::unique_ptr<CsvFile> Open(const std::string& path, std::string* reason = nullptr);
    ~CsvFile();
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    // Handed to the target at once, so a crash loses at most this row; false
    // when it could not be, Problem() then saying why where it can.
    bool Write(const PanelSnapshot& snapshot);
    const std::string& Path() const { return path_; }
    const std::string& Problem() const { return problem_; }

private:
    CsvFile(std::string path, int fd);
    bool Put(const std::string& text);

    std::string path_;
    int fd_;
    std::string pending_;
    std::string problem_;
};

// The target as a message names it: its path, and why it failed when known.
std::string TargetText(const std::string& path, const std::string& reason);

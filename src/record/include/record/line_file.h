// A target for whole lines, opened for appending: a file, or a stream that
// cannot seek (a pipe, a FIFO, a terminal), which gets the header first.
// Nothing here ever waits for the target: what a stream does not take at once
// waits in a bounded buffer for the next line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class LineFile {
public:
    // A reader further behind than this stops the lines.
    static constexpr std::size_t kMostPending = 64 * 1024;

    // Null when the target cannot be opened or its header not written; then
    // reason tells why where the system's error would not. The header goes
    // only into a new or empty file; earlier lines are never touched, but a
    // last line cut short (a full disk) gets its line end first.
    static std::unique_ptr<LineFile> Open(const std::string& path, const std::string& header,
                                          std::string* reason = nullptr);
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // Handed to the target at once, so a crash loses at most this text; false
    // when it could not be, Problem() then saying why where it can.
    bool Put(const std::string& text);
    const std::string& Path() const { return path_; }
    const std::string& Problem() const { return problem_; }
    // Why the last text could not be handed over: Problem(), else the system's words.
    std::string Reason() const;

private:
    LineFile(std::string path, int fd);

    std::string path_;
    int fd_;
    std::string pending_;
    std::string problem_;
    int error_ = 0;  // of the write that failed
};

// The target as a message names it: its path, and why it failed when known.
std::string TargetText(const std::string& path, const std::string& reason);

#include "record/line_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kNoReader = "no program reads from it";

// Why a file could not be opened for writing, in the user's words where the
// system's would mislead: "No such file or directory" for a file about to be made.
std::string WhyNotOpened(int error) {
    switch (error) {
        case ENXIO: return kNoReader;
        case ENOENT: return "its folder does not exist";
        default: return std::strerror(error);
    }
}

// What must go before the first new line: the line end of a line cut short.
std::string LineEndOwed(const std::string& path, const struct stat& written) {
    if (written.st_size == 0) return {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat read {};
    char last[2] = {};
    const off_t from = written.st_size >= 2 ? written.st_size - 2 : 0;
    const bool same = ::fstat(fd, &read) == 0 && read.st_dev == written.st_dev && read.st_ino == written.st_ino;
    const ssize_t got = same ? ::pread(fd, last, sizeof last, from) : -1;
    ::close(fd);
    if (got <= 0) return {};
    const char end = last[got - 1];
    if (end == '\n') return {};
    return end == '\r' ? "\n" : "\r\n";
}

}  // namespace

std::string TargetText(const std::string& path, const std::string& reason) {
    return reason.empty() ? path : path + " (" + reason + ")";
}

LineFile::LineFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

LineFile::~LineFile() {
    // One last try for what a slow reader has not taken yet; it never waits.
    if (!pending_.empty()) {
        [[maybe_unused]] const ssize_t written = ::write(fd_, pending_.data(), pending_.size());
    }
    ::close(fd_);
}

std::unique_ptr<LineFile> LineFile::Open(const std::string& path, const std::string& header, std::string* reason) {
    // Non-blocking: a FIFO with no reader is refused at once instead of
    // holding the panel in its open, and a full pipe never holds a write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (reason) *reason = WhyNotOpened(errno);
        return nullptr;
    }
    std::unique_ptr<LineFile> file(new LineFile(path, fd));
    struct stat st {};
    if (::fstat(fd, &st) != 0) return nullptr;
    std::string start;
    if (S_ISREG(st.st_mode)) {
        start = st.st_size == 0 ? header : LineEndOwed(path, st);
    } else {
        // A reader that goes away must end the recording, not the program.
        std::signal(SIGPIPE, SIG_IGN);
        start = header;
    }
    if (!start.empty() && !file->Put(start)) {
        if (reason) *reason = file->problem_;
        return nullptr;
    }
    return file;
}

bool LineFile::Put(const std::string& text) {
    pending_ += text;
    std::size_t sent = 0;
    while (sent < pending_.size()) {
        const ssize_t written = ::write(fd_, pending_.data() + sent, pending_.size() - sent);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            if (errno == EPIPE) problem_ = kNoReader;
            error_ = errno;
            pending_.clear();
            return false;
        }
    }
    pending_.erase(0, sent);
    if (pending_.size() <= kMostPending) return true;
    problem_ = "its reader fell more than 64 KiB behind";
    pending_.clear();
    return false;
}

std::string LineFile::Reason() const {
    if (!problem_.empty() || error_ == 0) return problem_;
    return std::strerror(error_);
}

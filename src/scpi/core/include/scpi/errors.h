// SCPI's error numbers with their standard texts, and a client's error queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace scpi {

enum ErrorCode : int {
    kNoError = 0,
    kSyntaxError = -102,
    kParameterNotAllowed = -108,
    kMissingParameter = -109,
    kUndefinedHeader = -113,
    kInvalidSuffix = -131,
    kSuffixNotAllowed = -138,
    kSettingsConflict = -221,
    kDataOutOfRange = -222,
    kDataStale = -230,
    kDeviceSpecificError = -300,
    kQueueOverflow = -350,
    kInputBufferOverrun = -363,
};

std::string_view ErrorText(ErrorCode code);
// The standard event bit an error sets: a command error (-1xx), an execution
// error (-2xx), a device-specific one (-3xx) or a query error (-4xx).
std::uint8_t StandardEvent(ErrorCode code);

// An error as queued: its number, and for some what befell (the reason a
// command did not go out).
struct Error {
    ErrorCode code = kNoError;
    std::string detail;
    bool operator==(ErrorCode other) const { return code == other; }
};

// The reply to SYSTem:ERRor?: the number, a comma and the quoted text, with the
// detail after a semicolon.
std::string ErrorEntry(ErrorCode code, std::string_view detail = {});
inline std::string ErrorEntry(const Error& error) { return ErrorEntry(error.code, error.detail); }

// First in, first out; when full, the newest entry becomes the overflow error.
// Each error pushed sets its standard event bit in eventStatus, when given.
class ErrorQueue {
public:
    static constexpr std::size_t kCapacity = 16;

    explicit ErrorQueue(std::uint8_t* eventStatus = nullptr) : eventStatus_(eventStatus) {}

    void Push(ErrorCode code, std::string detail = {});
    // The oldest error, removed; kNoError when empty.
    Error Pop();
    void Clear() { entries_.clear(); }
    std::size_t Size() const { return entries_.size(); }

private:
    std::uint8_t* eventStatus_;
    std::deque<Error> entries_;
};

}  // namespace scpi

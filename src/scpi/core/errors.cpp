/*
 * Gives each error code its text and its bit in the standard event register, and queues errors
 * until they are read. Push sets the event bit through eventStatus_, if there is one, and stores
 * the error; Pop returns the oldest first. The bit stays set after the error is popped.
 */
#include "scpi/errors.h"

#include <array>
#include <utility>

#include "scpi/status.h"

namespace scpi {
namespace {

struct ErrorSpec {
    ErrorCode code;
    std::string_view text;
};

constexpr std::array<ErrorSpec, 13> kErrors = {{
    {kNoError, "No error"},
    {kSyntaxError, "Syntax error"},
    {kParameterNotAllowed, "Parameter not allowed"},
    {kMissingParameter, "Missing parameter"},
    {kUndefinedHeader, "Undefined header"},
    {kInvalidSuffix, "Invalid suffix"},
    {kSuffixNotAllowed, "Suffix not allowed"},
    {kSettingsConflict, "Settings conflict"},
    {kDataOutOfRange, "Data out of range"},
    {kDataStale, "Data stale"},
    {kDeviceSpecificError, "Device-specific error"},
    {kQueueOverflow, "Queue overflow"},
    {kInputBufferOverrun, "Input buffer overrun"},
}};

struct EventClass {
    int hundreds;  // of the error's number, without its sign
    std::uint8_t bit;
};

constexpr std::array<EventClass, 4> kEventClasses = {{
    {1, event::kCommandError},
    {2, event::kExecutionError},
    {3, event::kDeviceError},
    {4, event::kQueryError},
}};

}  // namespace

std::string_view ErrorText(ErrorCode code) {
    for (const auto& error : kErrors) {
        if (error.code == code) return error.text;
    }
    return {};
}

std::uint8_t StandardEvent(ErrorCode code) {
    for (const EventClass& c : kEventClasses) {
        // The hundreds digit picks the class: -222 gives 222 / 100 = 2, an execution error.
        // kNoError and codes outside the four classes set no bit.
        if (-code / 100 == c.hundreds) return c.bit;
    }
    return 0;
}

std::string ErrorEntry(ErrorCode code, std::string_view detail) {
    std::string text(ErrorText(code));
    if (!detail.empty()) text += "; " + std::string(detail);
    // A quote in the text is doubled, as SCPI strings take it.
    std::string quoted;
    // For example, a detail of say "x" goes out as say ""x"", within the outer quotes.
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return std::to_string(static_cast<int>(code)) + ",\"" + quoted + "\"";
}

void ErrorQueue::Push(ErrorCode code, std::string detail) {
    // Done before the capacity check, so an error that finds the queue full still leaves its event
    // bit.
    if (eventStatus_ != nullptr) *eventStatus_ |= StandardEvent(code);
    if (entries_.size() < kCapacity) {
        entries_.push_back(Error{code, std::move(detail)});
    } else {
        // The newest entry gives way to the overflow mark, and the older ones stay. The error
        // being pushed is dropped, and further ones only renew the mark until Pop makes room.
        entries_.back() = Error{kQueueOverflow, {}};
        if (eventStatus_ != nullptr) *eventStatus_ |= StandardEvent(kQueueOverflow);
    }
}

Error ErrorQueue::Pop() {
    // Popping an empty queue is allowed and gives a default Error.
    if (entries_.empty()) return Error{};
    Error error = std::move(entries_.front());
    entries_.pop_front();
    return error;
}

}  // namespace scpi

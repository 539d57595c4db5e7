#include "scpi/errors.h"

#include <array>
#include <utility>

namespace scpi {
namespace {

struct ErrorSpec {
    ErrorCode code;
    std::string_view text;
};

constexpr std::array<ErrorSpec, 11> kErrors = {{
    {kNoError, "No error"},
    {kSyntaxError, "Syntax error"},
    {kParameterNotAllowed, "Parameter not allowed"},
    {kMissingParameter, "Missing parameter"},
    {kUndefinedHeader, "Undefined header"},
    {kSettingsConflict, "Settings conflict"},
    {kDataOutOfRange, "Data out of range"},
    {kDataStale, "Data stale"},
    {kDeviceSpecificError, "Device-specific error"},
    {kQueueOverflow, "Queue overflow"},
    {kInputBufferOverrun, "Input buffer overrun"},
}};

}  // namespace

std::string_view ErrorText(ErrorCode code) {
    for (const auto& error : kErrors) {
        if (error.code == code) return error.text;
    }
    return {};
}

std::string ErrorEntry(ErrorCode code, std::string_view detail) {
    std::string text(ErrorText(code));
    if (!detail.empty()) text += "; " + std::string(detail);
    // A quote in the text is doubled, as SCPI strings take it.
    std::string quoted;
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return std::to_string(static_cast<int>(code)) + ",\"" + quoted + "\"";
}

void ErrorQueue::Push(ErrorCode code, std::string detail) {
    if (entries_.size() < kCapacity) {
        entries_.push_back(Error{code, std::move(detail)});
    } else {
        entries_.back() = Error{kQueueOverflow, {}};
    }
}

Error ErrorQueue::Pop() {
    if (entries_.empty()) return Error{};
    Error error = std::move(entries_.front());
    entries_.pop_front();
    return error;
}

}  // namespace scpi

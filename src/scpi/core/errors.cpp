#include "scpi/errors.h"

#include <array>

namespace scpi {
namespace {

struct ErrorSpec {
    ErrorCode code;
    std::string_view text;
};

constexpr std::array<ErrorSpec, 10> kErrors = {{
    {kNoError, "No error"},
    {kSyntaxError, "Syntax error"},
    {kParameterNotAllowed, "Parameter not allowed"},
    {kMissingParameter, "Missing parameter"},
    {kUndefinedHeader, "Undefined header"},
    {kSettingsConflict, "Settings conflict"},
    {kDataOutOfRange, "Data out of range"},
    {kDataStale, "Data stale"},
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

std::string ErrorEntry(ErrorCode code) {
    return std::to_string(static_cast<int>(code)) + ",\"" + std::string(ErrorText(code)) + "\"";
}

void ErrorQueue::Push(ErrorCode code) {
    if (entries_.size() < kCapacity) {
        entries_.push_back(code);
    } else {
        entries_.back() = kQueueOverflow;
    }
}

ErrorCode ErrorQueue::Pop() {
    if (entries_.empty()) return kNoError;
    const ErrorCode code = entries_.front();
    entries_.pop_front();
    return code;
}

}  // namespace scpi

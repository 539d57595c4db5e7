// Reading the supply's answers: the collected text of one poll cycle in, the
// tagged fields and the status flags out.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/protocol.h"

namespace decode {

// The collected text never holds more than this between receive steps.
inline constexpr std::size_t kMaxCollected = 100;

// A receive step: appends bytes (all of them, NUL included), empties the text
// when it grew past kMaxCollected, then drops one final LF.
void AppendReceived(std::string& collected, std::string_view bytes);

// The characters after the first tag in text, at most width, fewer when the
// text ends first; nullopt when the tag does not occur.
std::optional<std::string> FindField(std::string_view text, char tag, std::size_t width);

struct Status {
    bool output = false;
    bool overtemp = false;
    bool fine = false;
    bool remote = false;
    bool locked = false;
    bool operator==(const Status&) const = default;
};

// The flags after the first status tag; a position past the end is not set.
std::optional<Status> ParseStatus(std::string_view text);

// Everything one decode finds, in protocol::kFields order.
struct CycleReply {
    std::array<std::optional<std::string>, protocol::kFieldCount> fields;
    std::optional<Status> status;
};
CycleReply DecodeCycle(std::string_view text);

}  // namespace decode

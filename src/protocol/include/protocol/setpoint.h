// Typed setpoints: entry text in, the command line out, converted, bounded and
// formatted as the supply expects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace setpoint {

enum class Kind { OutputVoltage, VoltageLimit, CurrentLimit, PowerLimit };

// At most this many typed characters are read from an entry field.
inline constexpr std::size_t kMaxTyped = 9;

// The command line for typed text (only its first kMaxTyped characters count),
// or nullopt when the text gives no number that can be sent.
std::optional<std::string> CommandFor(Kind kind, std::string_view typed);

}  // namespace setpoint

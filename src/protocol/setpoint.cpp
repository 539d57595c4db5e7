#include "protocol/setpoint.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "protocol/protocol.h"

namespace setpoint {
namespace {

// The handlers' command buffers, terminating zero included.
constexpr std::size_t kFloatLineBuffer = 32;
constexpr std::size_t kIntLineBuffer = 30;

// The supply reads and writes '.', whatever locale the user runs the panel in;
// strtod and snprintf use the current locale's decimal point instead.
constexpr char kWirePoint = '.';

std::string_view LocalePoint() {
    const char* point = std::localeconv()->decimal_point;
    return point != nullptr && *point != '\0' ? point : std::string_view(&kWirePoint, 1);
}

// strtod on text as the "C" locale reads it.
double ParseDouble(const std::string& typed) {
    const std::string_view point = LocalePoint();
    if (point.size() == 1 && point.front() == kWirePoint) return std::strtod(typed.c_str(), nullptr);
    // Reading in the C locale stops at the local point, so the text ends there;
    // each '.' becomes the local point for strtod.
    const std::string_view text(typed.c_str(), std::min(typed.find(point.front()), typed.size()));
    std::string local;
    for (char c : text) {
        if (c == kWirePoint) {
            local.append(point);
        } else {
            local.push_back(c);
        }
    }
    return std::strtod(local.c_str(), nullptr);
}

// atol with a result that saturates in int instead of wrapping.
int ParseInt(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    std::size_t i = 0;
    while (i < text.size() && kSpace.find(text[i]) != std::string_view::npos) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr long long kMagnitudeCap = -static_cast<long long>(std::numeric_limits<int>::min());
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kMagnitudeCap);
    }
    const long long value = negative ? -magnitude : std::min<long long>(magnitude, std::numeric_limits<int>::max());
    return static_cast<int>(value);
}

// The line as the "C" locale prints it, or nullopt when it would not fit the buffer.
template <typename Number>
std::optional<std::string> Format(const char* format, std::size_t buffer, Number number) {
    const int length = std::snprintf(nullptr, 0, format, number);
    if (length < 0) return std::nullopt;
    std::string line(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, number);
    line.resize(static_cast<std::size_t>(length));
    const std::string_view point = LocalePoint();
    if (const std::size_t at = line.find(point); at != std::string::npos) {
        line.replace(at, point.size(), 1, kWirePoint);
    }
    if (line.size() >= buffer) return std::nullopt;
    return line;
}

std::optional<std::string> FloatCommand(const char* format, float bound, const std::string& typed) {
    const double value = ParseDouble(typed);
    // NaN is no number, and a float cannot hold a more negative one.
    if (std::isnan(value) || value < -std::numeric_limits<float>::max()) return std::nullopt;
    float number = value > std::numeric_limits<float>::max() ? bound : static_cast<float>(value);
    if (number > bound) number = bound;
    return Format(format, kFloatLineBuffer, static_cast<double>(number));
}

std::optional<std::string> IntCommand(const char* format, long bound, std::string_view typed) {
    const int number = static_cast<int>(std::min<long>(ParseInt(typed), bound));
    return Format(format, kIntLineBuffer, number);
}

}  // namespace

std::optional<std::string> CommandFor(Kind kind, std::string_view typed) {
    const std::string text(typed.substr(0, kMaxTyped));
    switch (kind) {
        case Kind::OutputVoltage: return FloatCommand(protocol::kSetOutputVoltage, protocol::kMaxOutputVoltage, text);
        case Kind::CurrentLimit: return FloatCommand(protocol::kSetCurrentLimit, protocol::kMaxCurrentLimit, text);
        case Kind::VoltageLimit: return IntCommand(protocol::kSetVoltageLimit, protocol::kMaxVoltageLimit, text);
        case Kind::PowerLimit: break;
    }
    return IntCommand(protocol::kSetPowerLimit, protocol::kMaxPowerLimit, text);
}

}  // namespace setpoint

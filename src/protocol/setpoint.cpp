#include "protocol/setpoint.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

#include "protocol/protocol.h"

namespace setpoint {
namespace {

// The handlers' command buffers, terminating zero included.
constexpr std::size_t kFloatLineBuffer = 32;
constexpr std::size_t kIntLineBuffer = 30;

// The supply reads and writes '.', whatever locale the user runs the panel in;
// snprintf uses the current locale's decimal point instead.
constexpr char kWirePoint = '.';

std::string_view LocalePoint() {
    const char* point = std::localeconv()->decimal_point;
    return point != nullptr && *point != '\0' ? point : std::string_view(&kWirePoint, 1);
}

constexpr std::string_view kSpace = " \t\n\v\f\r";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipSpace(std::string_view text) { return std::min(text.find_first_not_of(kSpace), text.size()); }

std::size_t SkipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at;
}

// atof as the "C" locale reads it, and nothing more: white space, a sign,
// digits with one optional point, an optional exponent, up to the first other
// character. strtod would also take hexadecimal, "inf" and "nan", which the
// original's conversion never did. Text without digits gives 0.
double ParseDouble(std::string_view text) {
    const std::size_t sign = SkipSpace(text);
    std::size_t end = sign;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    const std::size_t whole = end;
    end = SkipDigits(text, end);
    bool digits = end > whole;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction = end + 1;
        end = SkipDigits(text, fraction);
        digits = digits || end > fraction;
    }
    if (!digits) return 0.0;
    bool tiny = false;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        const bool negative = exponent < text.size() && text[exponent] == '-';
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (const std::size_t after = SkipDigits(text, exponent); after > exponent) {
            end = after;
            tiny = negative;
        }
    }
    // from_chars reads the point whatever the locale, but takes no '+'.
    const std::size_t from = text[sign] == '+' ? sign + 1 : sign;
    double value = 0.0;
    const auto [ptr, error] = std::from_chars(text.data() + from, text.data() + end, value);
    if (error == std::errc::result_out_of_range) {
        // Nine characters cannot outweigh their exponent: a negative one is
        // what made the number too small, a positive one too large.
        const double magnitude = tiny ? 0.0 : HUGE_VAL;
        value = text[sign] == '-' ? -magnitude : magnitude;
    }
    return value;
}

// atol with a result that saturates in int instead of wrapping.
int ParseInt(std::string_view text) {
    std::size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr long long kMagnitudeCap = -static_cast<long long>(std::numeric_limits<int>::min());
    long long magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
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

std::optional<std::string> FloatCommand(const char* format, float bound, std::string_view typed) {
    const double value = ParseDouble(typed);
    // A float cannot hold a more negative number.
    if (value < -std::numeric_limits<float>::max()) return std::nullopt;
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
    const std::string_view text = typed.substr(0, kMaxTyped);
    switch (kind) {
        case Kind::OutputVoltage: return FloatCommand(protocol::kSetOutputVoltage, protocol::kMaxOutputVoltage, text);
        case Kind::CurrentLimit: return FloatCommand(protocol::kSetCurrentLimit, protocol::kMaxCurrentLimit, text);
        case Kind::VoltageLimit: return IntCommand(protocol::kSetVoltageLimit, protocol::kMaxVoltageLimit, text);
        case Kind::PowerLimit: break;
    }
    return IntCommand(protocol::kSetPowerLimit, protocol::kMaxPowerLimit, text);
}

}  // namespace setpoint

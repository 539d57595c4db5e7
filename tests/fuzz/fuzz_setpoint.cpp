// Typed setpoint text for all four kinds: the line must be the kind's command,
// fit its buffer, hold a plain number within the bound that atof/atol of the
// first nine characters gives (atof's sign, digits, point and exponent only:
// no hexadecimal, inf or nan), and not depend on the locale's decimal point.
#include <array>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "check.h"
#include "protocol/setpoint.h"

namespace {

using setpoint::Kind;

struct KindCase {
    Kind kind;
    const char* prefix;
    std::size_t buffer;  // terminating zero included
    double bound;
    bool decimals;
};

constexpr std::array<KindCase, 4> kKinds = {{
    {Kind::OutputVoltage, "SV ", 32, 99.0, true},
    {Kind::CurrentLimit, "SI ", 32, 10.0, true},
    {Kind::VoltageLimit, "SU ", 30, 99.0, false},
    {Kind::PowerLimit, "SP ", 30, 300.0, false},
}};
constexpr std::size_t kTyped = 9;

// A locale whose decimal point is a comma, when one is installed.
const char* CommaLocale() {
    static const char* const name = [] {
        for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, candidate) == nullptr) continue;
            const bool comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
            std::setlocale(LC_NUMERIC, "C");
            if (comma) return candidate;
        }
        return static_cast<const char*>(nullptr);
    }();
    return name;
}

// "[-]digits" or, with decimals, "[-]digits.dd": no NaN, no infinity, no exponent.
bool PlainNumber(std::string_view number, bool decimals) {
    if (!number.empty() && number.front() == '-') number.remove_prefix(1);
    const std::size_t point = number.find('.');
    const std::string_view whole = decimals ? number.substr(0, point) : number;
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos) return false;
    if (!decimals) return true;
    if (point == std::string_view::npos) return false;
    const std::string_view fraction = number.substr(point + 1);
    return fraction.size() == 2 && fraction.find_first_not_of("0123456789") == std::string_view::npos;
}

// atof's number: strtod of the longest prefix the pattern matches, 0 without one.
double AtofValue(const std::string& typed) {
    static const std::regex number(R"([ \t\n\v\f\r]*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    std::smatch match;
    if (!std::regex_search(typed, match, number, std::regex_constants::match_continuous)) return 0.0;
    return std::strtod(match.str().c_str(), nullptr);
}

void CheckFloat(const KindCase& k, const std::string& typed, const std::optional<std::string>& line) {
    const double value = AtofValue(typed);
    if (!line) {
        // Only what cannot be sent: a number too negative to narrow or to print.
        FUZZ_CHECK(value < 0);
        return;
    }
    FUZZ_CHECK(value >= -std::numeric_limits<float>::max());
    const double expected =
        value > k.bound ? k.bound : std::fmin(static_cast<double>(static_cast<float>(value)), k.bound);
    const double sent = std::strtod(line->c_str() + std::strlen(k.prefix), nullptr);
    FUZZ_CHECK(sent <= k.bound);
    FUZZ_CHECK(std::fabs(sent - expected) <= 0.0051 + std::fabs(expected) * 1e-15);
}

void CheckInt(const KindCase& k, const std::string& typed, const std::optional<std::string>& line) {
    FUZZ_CHECK(line.has_value());
    // Nine characters hold no number that overflows atol.
    const long value = std::strtol(typed.c_str(), nullptr, 10);
    const long sent = std::strtol(line->c_str() + std::strlen(k.prefix), nullptr, 10);
    FUZZ_CHECK(sent <= static_cast<long>(k.bound));
    FUZZ_CHECK(sent == std::min(value, static_cast<long>(k.bound)));
}

void CheckKind(const KindCase& k, std::string_view input) {
    const std::optional<std::string> line = setpoint::CommandFor(k.kind, input);
    const std::string typed(input.substr(0, kTyped));
    FUZZ_CHECK(setpoint::CommandFor(k.kind, typed) == line);
    if (typed.size() == kTyped) FUZZ_CHECK(setpoint::CommandFor(k.kind, typed + "9e99\x01") == line);

    if (line) {
        FUZZ_CHECK(line->compare(0, std::strlen(k.prefix), k.prefix) == 0);
        FUZZ_CHECK(line->size() + 1 <= k.buffer);
        FUZZ_CHECK(std::strlen(line->c_str()) == line->size());
        FUZZ_CHECK(PlainNumber(std::string_view(*line).substr(std::strlen(k.prefix)), k.decimals));
    }
    if (k.decimals) {
        CheckFloat(k, typed, line);
    } else {
        CheckInt(k, typed, line);
    }

    if (const char* comma = CommaLocale()) {
        std::setlocale(LC_NUMERIC, comma);
        const std::optional<std::string> local = setpoint::CommandFor(k.kind, input);
        std::setlocale(LC_NUMERIC, "C");
        FUZZ_CHECK(local == line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const KindCase& k : kKinds) CheckKind(k, input);
    return 0;
}

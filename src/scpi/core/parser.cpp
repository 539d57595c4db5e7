#include "scpi/parser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace scpi {
namespace {

constexpr std::string_view kBlank = " \t";

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}

// A keyword in SCPI notation ("VOLTage") is taken in its short form (the
// capitals, "VOLT") or its long form, in any case, and in no other length.
bool KeywordMatches(std::string_view notation, std::string_view given) {
    std::string shortForm;
    for (char c : notation) {
        if (!IsLetter(c) || Upper(c) == c) shortForm.push_back(c);
    }
    return SameLetters(given, notation) || SameLetters(given, shortForm);
}

struct Node {
    std::string_view keyword;
    bool optional;
};

std::vector<Node> PatternNodes(std::string_view header) {
    std::vector<Node> nodes;
    bool optional = false;
    std::size_t start = std::string_view::npos;
    const auto finish = [&](std::size_t end) {
        if (start != std::string_view::npos) nodes.push_back({header.substr(start, end - start), optional});
        start = std::string_view::npos;
    };
    for (std::size_t i = 0; i < header.size(); ++i) {
        const char c = header[i];
        if (c == '[' || c == ']' || c == ':') {
            finish(i);
            if (c == '[') optional = true;
            if (c == ']') optional = false;
        } else if (start == std::string_view::npos) {
            start = i;
        }
    }
    finish(header.size());
    return nodes;
}

bool PathMatches(const std::vector<Node>& pattern, std::size_t p, const std::vector<std::string_view>& path,
                 std::size_t k) {
    if (p == pattern.size()) return k == path.size();
    const bool here = k < path.size() && KeywordMatches(pattern[p].keyword, path[k]);
    if (here && PathMatches(pattern, p + 1, path, k + 1)) return true;
    return pattern[p].optional && PathMatches(pattern, p + 1, path, k);
}

bool FormAllowed(Forms forms, bool query) {
    return forms == Forms::kBoth || (query ? forms == Forms::kQuery : forms == Forms::kSet);
}

std::optional<std::size_t> FindRow(std::span<const CommandRow> table, const std::vector<std::string_view>& path,
                                   bool query) {
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (FormAllowed(table[row].forms, query) && PathMatches(PatternNodes(table[row].header), 0, path, 0)) {
            return row;
        }
    }
    return std::nullopt;
}

// A decimal number: digits with an optional point and fraction, or a point
// and a fraction, then an optional exponent.
std::optional<double> Number(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent = i;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
        }
        if (i == exponent) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double number = 0.0;
    const char* first = text.data() + mantissa;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), number);
    if (end != text.data() + text.size() || (error != std::errc() && error != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        // Beyond a double: infinite (which no bound takes) or, below it, zero.
        const std::size_t e = text.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos
                ? text[e + 1] == '-'
                : text.substr(mantissa, text.find('.') - mantissa).find_first_not_of('0') == std::string_view::npos;
        number = tiny ? 0.0 : HUGE_VAL;
    }
    return text.front() == '-' ? -number : number;
}

std::optional<Value> ParseValue(Param param, std::string_view text) {
    if (param == Param::kBoolean) {
        if (SameLetters(text, "ON")) return Value{Value::Kind::kNumber, 1.0};
        if (SameLetters(text, "OFF")) return Value{Value::Kind::kNumber, 0.0};
        // A number is rounded: anything but zero switches on.
        const auto number = Number(text);
        if (!number) return std::nullopt;
        return Value{Value::Kind::kNumber, std::round(*number) != 0.0 ? 1.0 : 0.0};
    }
    if (KeywordMatches("MINimum", text)) return Value{Value::Kind::kMin, 0.0};
    if (KeywordMatches("MAXimum", text)) return Value{Value::Kind::kMax, 0.0};
    if (KeywordMatches("INFinity", text)) return Value{Value::Kind::kNumber, kInfinity};
    const auto number = Number(text);
    if (!number) return std::nullopt;
    return Value{Value::Kind::kNumber, *number};
}

struct Header {
    bool common = false;
    bool rooted = false;
    bool query = false;
    std::vector<std::string_view> nodes;
    std::size_t length = 0;  // characters of the unit it takes
};

std::optional<Header> ParseHeader(std::string_view unit) {
    Header header;
    std::size_t i = 0;
    if (unit.starts_with('*')) {
        header.common = true;
        ++i;
        const std::size_t start = i;
        while (i < unit.size() && IsLetter(unit[i])) ++i;
        if (i == start) return std::nullopt;
        // The table writes common headers with their star.
        header.nodes.push_back(unit.substr(0, i));
    } else {
        if (unit.starts_with(':')) {
            header.rooted = true;
            ++i;
        }
        for (;;) {
            const std::size_t start = i;
            if (i >= unit.size() || !IsLetter(unit[i])) return std::nullopt;
            while (i < unit.size() && (IsLetter(unit[i]) || IsDigit(unit[i]) || unit[i] == '_')) ++i;
            header.nodes.push_back(unit.substr(start, i - start));
            if (i >= unit.size() || unit[i] != ':') break;
            ++i;
        }
    }
    if (i < unit.size() && unit[i] == '?') {
        header.query = true;
        ++i;
    }
    if (i < unit.size() && kBlank.find(unit[i]) == std::string_view::npos) return std::nullopt;
    header.length = i;
    return header;
}

}  // namespace

std::vector<Parsed> ParseLine(std::string_view line, std::span<const CommandRow> table) {
    std::vector<Parsed> parsed;
    // The nodes before the last one of the latest compound header: where a
    // header that does not start at the root is looked up.
    std::vector<std::string_view> level;
    for (std::size_t start = 0; start <= line.size();) {
        std::size_t end = line.find(';', start);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view unit = Trimmed(line.substr(start, end - start));
        start = end + 1;
        if (unit.empty()) continue;

        const auto header = ParseHeader(unit);
        if (!header) {
            parsed.emplace_back(kSyntaxError);
            break;
        }
        std::vector<std::string_view> path = header->nodes;
        if (!header->common && !header->rooted) path.insert(path.begin(), level.begin(), level.end());
        const auto row = FindRow(table, path, header->query);
        if (!row) {
            parsed.emplace_back(kUndefinedHeader);
            break;
        }
        if (!header->common) level.assign(path.begin(), path.end() - 1);

        Command command{*row, header->query, std::nullopt};
        const std::string_view argument = Trimmed(unit.substr(header->length));
        const Param param = header->query ? Param::kNone : table[*row].param;
        if (!argument.empty()) {
            if (param == Param::kNone || argument.find(',') != std::string_view::npos) {
                parsed.emplace_back(kParameterNotAllowed);
                break;
            }
            command.value = ParseValue(param, argument);
            if (!command.value) {
                parsed.emplace_back(kSyntaxError);
                break;
            }
        } else if (param != Param::kNone) {
            parsed.emplace_back(kMissingParameter);
            break;
        }
        parsed.emplace_back(command);
    }
    return parsed;
}

}  // namespace scpi

/*
 * Cuts a line at its semicolons and turns each unit into a Command that names its table row, or
 * into the error that ends the line. ParseLine leads: ParseHeader splits off the keywords, FindRow
 * matches them against the table's notation, and the row's parameter kind picks how the argument
 * is read. The header path carries over from one unit to the next, but not to the next line.
 * Commands keep no view of the text, so the line may go once ParseLine returns. CommandText works
 * the other way, from a row and its values to text.
 */
#include "scpi/parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace scpi {
namespace {

// IEEE 488.2's white space: every control character but the line end, and the space.
bool IsWhite(char c) {
    // Where char is signed, bytes above 127 are negative and would count as white space without
    // the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' && c != '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    return text;
}

// The cast matters: isalpha is undefined for a negative char.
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

// The capitals of a keyword in SCPI notation: "VOLT" of "VOLTage".
std::string ShortForm(std::string_view keyword) {
    // Characters that are not letters stay in the short form too, so "*IDN" comes through whole.
    std::string text;
    for (char c : keyword)
        if (!IsLetter(c) || Upper(c) == c) text.push_back(c);
    return text;
}

// A keyword in SCPI notation ("VOLTage") is taken in its short form (the
// capitals, "VOLT") or its long form, in any case, and in no other length.
bool KeywordMatches(std::string_view notation, std::string_view given) {
    return SameLetters(given, notation) || SameLetters(given, ShortForm(notation));
}

// One keyword of a header's notation, as a view into the table's text; optional when it stood in
// brackets.
struct Node {
    std::string_view keyword;
    bool optional;
};

// Reads the notation in one pass: "[SOURce:]VOLTage[:LEVel]" gives SOURce optional, VOLTage
// required and LEVel optional.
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
            // The keyword is closed before the flag changes, so it keeps the bracket state it was
            // read in: the "[" after VOLTage must not make VOLTage optional. With no keyword open,
            // as at the colon after a bracket, nothing is added.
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

// Takes a pattern node if it matches, and when the rest then fails, tries again without it if it
// is optional. Pattern and path must run out together. "VOLT" against "[SOURce:]VOLTage[:LEVel]"
// skips SOURce, takes VOLTage and skips LEVel, which leaves both at their end.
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

// The first row that fits wins, so table order decides between headers that overlap. The form is
// part of the match: a query of a header that is only set finds no row and ends as an undefined
// header.
std::optional<std::size_t> FindRow(std::span<const CommandRow> table, const std::vector<std::string_view>& path,
                                   bool query) {
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (FormAllowed(table[row].forms, query) && PathMatches(PatternNodes(table[row].header), 0, path, 0)) {
            return row;
        }
    }
    return std::nullopt;
}

// The length of the decimal number text starts with: digits with an optional
// point and fraction, or a point and a fraction, then an optional exponent;
// 0 when it starts with none or its exponent has no digits.
std::size_t NumberLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    }
    // A sign or a point alone is not a number.
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent = i;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
        }
        if (i == exponent) return 0;
    }
    return i;
}

// The number of a text that NumberLength takes whole.
double NumberOf(std::string_view text) {
    // from_chars takes no leading plus, so the sign is skipped here and put back on return. The
    // text must not be empty, as its first character is read.
    const std::size_t mantissa = text.front() == '+' || text.front() == '-' ? 1 : 0;
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data() + mantissa, text.data() + text.size(), number);
    if (error == std::errc::result_out_of_range) {
        // Beyond a double: infinite (which no bound takes) or, below it, zero.
        const std::size_t e = text.find_first_of("eE");
        // The exponent's sign decides if there is one: 1e-400 becomes 0 and 1e400 infinite.
        // Without one, an integer part of nothing but zeros means too small. When there is no
        // point, the count is huge and substr stops at the end of the text.
        const bool tiny =
            e != std::string_view::npos
                ? text[e + 1] == '-'
                : text.substr(mantissa, text.find('.') - mantissa).find_first_not_of('0') == std::string_view::npos;
        number = tiny ? 0.0 : HUGE_VAL;
    }
    return text.front() == '-' ? -number : number;
}

std::optional<double> Number(std::string_view text) {
    const std::size_t length = NumberLength(text);
    // The whole text must be the number: "5V" has a number of length 1 in a text of 2 and gives
    // nothing.
    if (length == 0 || length != text.size()) return std::nullopt;
    return NumberOf(text);
}

// The unit suffixes a number may carry, in any case, and what each scales by.
struct Suffix {
    std::string_view text;
    Param quantity;
    double scale;
};

// Case is ignored in the comparison, so M is milli however it is written: both "mV" and "MV" scale
// by 0.001.
constexpr std::array<Suffix, 5> kSuffixes = {{
    {"V", Param::kVolts, 1.0},
    {"MV", Param::kVolts, 1e-3},
    {"A", Param::kAmps, 1.0},
    {"MA", Param::kAmps, 1e-3},
    {"W", Param::kWatts, 1.0},
}};

using ValueOrError = std::variant<Value, ErrorCode>;

ValueOrError ParseBoolean(std::string_view text) {
    if (SameLetters(text, "ON")) return Value{Value::Kind::kNumber, 1.0};
    if (SameLetters(text, "OFF")) return Value{Value::Kind::kNumber, 0.0};
    // A number is rounded: anything but zero switches on.
    const auto number = Number(text);
    if (!number) return kSyntaxError;
    // 0.4 rounds to 0 and reads as off; 0.5 rounds away from zero and reads as on, as does -1.
    return Value{Value::Kind::kNumber, std::round(*number) != 0.0 ? 1.0 : 0.0};
}

// A number in the quantity's unit: a plain number, or one with a suffix
// (with white space before it or not) that is the quantity's own.
ValueOrError ParseNumeric(Param quantity, std::string_view text) {
    // The first three keywords stay a kind with number 0, to be resolved by whoever runs the
    // command; infinity becomes an ordinary number at once.
    if (KeywordMatches("MINimum", text)) return Value{Value::Kind::kMin, 0.0};
    if (KeywordMatches("MAXimum", text)) return Value{Value::Kind::kMax, 0.0};
    if (KeywordMatches("DEFault", text)) return Value{Value::Kind::kDef, 0.0};
    if (KeywordMatches("INFinity", text)) return Value{Value::Kind::kNumber, kInfinity};
    const std::size_t length = NumberLength(text);
    if (length == 0) return kSyntaxError;
    const double number = NumberOf(text.substr(0, length));
    // "500 mA" has a number of length 3 and leaves "mA" after trimming, so an amps row gets 500 *
    // 0.001 = 0.5.
    const std::string_view suffix = Trimmed(text.substr(length));
    if (suffix.empty()) return Value{Value::Kind::kNumber, number};
    // Order matters for the error given: "5 V2" is bad syntax, a unit on a plain number is not
    // allowed, and "5 A" for a voltage is an invalid suffix.
    if (!std::all_of(suffix.begin(), suffix.end(), IsLetter)) return kSyntaxError;
    if (quantity == Param::kNumber) return kSuffixNotAllowed;
    for (const Suffix& known : kSuffixes) {
        if (known.quantity == quantity && SameLetters(suffix, known.text))
            return Value{Value::Kind::kNumber, number * known.scale};
    }
    return kInvalidSuffix;
}

bool Numeric(Param param) {
    return param == Param::kNumber || param == Param::kVolts || param == Param::kAmps || param == Param::kWatts;
}

// The set form's parameter into the command: one value, or for a pair one or
// two separated by a comma.
std::optional<ErrorCode> ParseArgument(Param param, std::string_view argument, Command& command) {
    // Writes the target only on success, so a value that failed to parse stays unset.
    const auto take = [](const ValueOrError& parsed, std::optional<Value>& into) -> std::optional<ErrorCode> {
        if (const auto* error = std::get_if<ErrorCode>(&parsed)) return *error;
        into = std::get<Value>(parsed);
        return std::nullopt;
    };
    const std::size_t comma = argument.find(',');
    if (param != Param::kVoltsAmps) {
        // One value is all these rows take, so "1,2" is one parameter too many rather than bad
        // syntax.
        if (comma != std::string_view::npos) return kParameterNotAllowed;
        return take(param == Param::kBoolean ? ParseBoolean(argument) : ParseNumeric(param, argument), command.value);
    }
    // Without a comma the count is npos and substr takes the whole argument as the voltage.
    const std::string_view volts = Trimmed(argument.substr(0, comma));
    if (volts.empty()) return kSyntaxError;
    if (const auto error = take(ParseNumeric(Param::kVolts, volts), command.value)) return error;
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view amps = Trimmed(argument.substr(comma + 1));
    // A further comma is looked for before an empty current: "5,1,2" has a parameter too many,
    // while "5," is a syntax error.
    if (amps.find(',') != std::string_view::npos) return kParameterNotAllowed;
    if (amps.empty()) return kSyntaxError;
    return take(ParseNumeric(Param::kAmps, amps), command.second);
}

// A query of a numeric setting may ask for a bound: MIN or MAX.
std::optional<ErrorCode> ParseQueryArgument(const CommandRow& row, std::string_view argument, Command& command) {
    // The row must have a set form as well, so a reading that can only be queried takes no MIN or
    // MAX. DEF is refused for queries.
    if (row.forms == Forms::kBoth && Numeric(row.param)) {
        if (KeywordMatches("MINimum", argument)) {
            command.value = Value{Value::Kind::kMin, 0.0};
            return std::nullopt;
        }
        if (KeywordMatches("MAXimum", argument)) {
            command.value = Value{Value::Kind::kMax, 0.0};
            return std::nullopt;
        }
    }
    return kParameterNotAllowed;
}

// A header as the client sent it, with its nodes as views into the unit; common marks a leading
// star, rooted a leading colon.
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
            // Each node starts with a letter, which also refuses a doubled colon and one at the
            // end of the header.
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
    // White space must part the header from its argument: "VOLT?MAX" is refused here, while
    // "VOLT5" has already been read as a single keyword.
    if (i < unit.size() && !IsWhite(unit[i])) return std::nullopt;
    header.length = i;
    return header;
}

}  // namespace

std::vector<Parsed> ParseLine(std::string_view line, std::span<const CommandRow> table) {
    std::vector<Parsed> parsed;
    // The nodes before the last one of the latest compound header: where a
    // header that does not start at the root is looked up.
    std::vector<std::string_view> level;
    // start may equal the line's size: after a closing semicolon the last unit is empty and
    // skipped, and end + 1 then goes past the size and ends the loop.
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
        // After "SOUR:VOLT 5" the level is SOUR, so "CURR 1" is looked up as SOUR:CURR, and ":CURR
        // 1" as CURR alone.
        if (!header->common && !header->rooted) path.insert(path.begin(), level.begin(), level.end());
        const auto row = FindRow(table, path, header->query);
        if (!row) {
            parsed.emplace_back(kUndefinedHeader);
            break;
        }
        // A common header leaves the level alone, so "SOUR:VOLT 5;*OPC?;CURR 1" still looks up
        // SOUR:CURR. The level holds the nodes as sent, without optional ones left out.
        // ParseHeader gives at least one node, so there is a last one to drop.
        if (!header->common) level.assign(path.begin(), path.end() - 1);

        Command command{*row, header->query, std::nullopt, std::nullopt};
        const std::string_view argument = Trimmed(unit.substr(header->length));
        // A query needs no parameter: with the row's own kind here, a bare "VOLT?" would fail as
        // missing one.
        const Param param = header->query ? Param::kNone : table[*row].param;
        std::optional<ErrorCode> error;
        if (header->query && !argument.empty()) {
            error = ParseQueryArgument(table[*row], argument, command);
        } else if (!argument.empty()) {
            error = param == Param::kNone ? kParameterNotAllowed : ParseArgument(param, argument, command);
        } else if (param != Param::kNone) {
            error = kMissingParameter;
        }
        // The command in error is dropped, but those before it on the line stay in the result.
        if (error) {
            parsed.emplace_back(*error);
            break;
        }
        parsed.emplace_back(command);
    }
    return parsed;
}

namespace {

std::string ValueText(const Value& value) {
    switch (value.kind) {
        case Value::Kind::kMin: return "MIN";
        case Value::Kind::kMax: return "MAX";
        case Value::Kind::kDef: return "DEF";
        case Value::Kind::kNumber: break;
    }
    char number[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double:
    // 5.0 gives "5" and 0.5 gives "0.5". That is at most 24 characters, so 32 are enough and the
    // error code is not looked at.
    return std::string(number, std::to_chars(number, number + sizeof number, value.number).ptr);
}

}  // namespace

std::string CommandText(const CommandRow& row, const Command& command) {
    std::string text;
    for (const Node& node : PatternNodes(row.header)) {
        // Leaving out the optional nodes turns "[SOURce:]VOLTage[:LEVel]" into VOLT, which the
        // parser accepts as the same header.
        if (node.optional) continue;
        if (!text.empty()) text += ':';
        text += ShortForm(node.keyword);
    }
    // A query ends here, so a MIN or MAX it asked for is not written.
    if (command.query) return text + '?';
    if (command.value) text += ' ' + ValueText(*command.value);
    if (command.second) text += ',' + ValueText(*command.second);
    return text;
}

}  // namespace scpi

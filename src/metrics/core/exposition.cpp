/*
 * Turns one snapshot into a scrape's text. ExpositionText walks the metrics table in its order,
 * asks each entry for its value and writes lines for those that have one. The label sets are built
 * first by LabelText, which passes label values through the UTF-8 check and the escaping; names
 * and help texts go out as the table spells them. Nothing is kept between calls.
 */
#include "metrics/exposition.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "metrics/metrics_table.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads without a size check, so text must not be empty; EscapeLabelValue's loop sees to that.
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint32_t code;
    // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin overlong ones.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Six bits a byte: E2 82 AC goes 0x2, 0x82, 0x20AC. E0 80 AF ends at 0x2F, below the 0x800
        // three bytes must reach, and is refused.
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    constexpr std::array<std::uint32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

// A label set's text, "{name=\"value\",...}", from its (name, value) pairs.
std::string LabelText(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        out += out.empty() ? "{" : ",";
        out += name;
        out += "=\"";
        out += EscapeLabelValue(value);
        out += '"';
    }
    out += '}';
    return out;
}

}  // namespace

std::string FormatSampleValue(double value) {
    // to_chars would write "nan" and "inf", not the format's spellings.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    std::array<char, 32> text;
    // The longest shortest form of a double takes 24 characters, so 32 suffice and the error code
    // needs no look.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return std::string(text.data(), end);
}

std::string EscapeLabelValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    while (!value.empty()) {
        const std::size_t length = Utf8SequenceLength(value);
        if (length == 0) {
            out += kReplacement;
            // One byte only, since the next may start a valid sequence: E2 82 41 becomes two
            // replacements and "A".
            value.remove_prefix(1);
            continue;
        }
        // The escaped characters are ASCII, so length is 1 in those cases.
        switch (value[0]) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            default: out += value.substr(0, length);
        }
        value.remove_prefix(length);
    }
    return out;
}

std::string ExpositionText(const MetricsSnapshot& snapshot, const ExpositionLabels& labels) {
    // Every sample carries one of these two sets: each is escaped once a scrape, not once a sample.
    const std::string device = LabelText({{"port", labels.port}, {"device", labels.device}});
    const std::string version = LabelText({{"version", labels.version}});
    const auto labelsOf = [&](const MetricSpec& metric) -> const std::string& {
        switch (metric.labels) {
            case MetricLabels::kDevice: return device;
            case MetricLabels::kVersion: return version;
        }
        return version;
    };
    std::string out;
    out.reserve(4096);
    for (const MetricSpec& metric : Metrics()) {
        const std::optional<double> value = metric.value(snapshot);
        // A value of 0 is still written; only none drops the metric, its HELP and TYPE lines
        // included.
        if (!value) continue;
        const std::string_view name = metric.name;
        out.append("# HELP ").append(name).append(" ").append(metric.help).append("\n");
        out.append("# TYPE ").append(name).append(metric.type == MetricType::kCounter ? " counter\n" : " gauge\n");
        out.append(name).append(labelsOf(metric));
        out.append(" ").append(FormatSampleValue(*value)).append("\n");
    }
    return out;
}

/*
 * Turns a command's object name and payload into a checked MqttCommand, or into the reason for
 * refusing it. ParseCommand finds the object's entry in kCommands, and the kind of setting decides
 * whether the text is read as a number, as PRESS or as ON and OFF. ResultJson puts the outcome
 * into the JSON reply, and it copes with payloads that ParseCommand refused.
 */
#include "mqtt/mqtt_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace mqtt {
namespace {

// Text of nothing but spaces gives an empty view, which the later checks refuse.
std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool SameWord(std::string_view a, std::string_view b) {
    // The sizes are compared first, since std::equal reads as many characters of b as a has. The
    // casts are needed because toupper is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::string Fixed(double value, int decimals) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

std::variant<MqttCommand, std::string> Number(const CommandSpec& spec, std::string_view text) {
    double value = 0;
    // The whole text must be a number, so "5 V" is refused. from_chars also reads "inf" and "nan",
    // hence the test for a finite value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return "\"" + std::string(text) + "\" is no number";
    // The value is rounded to whole steps of its last decimal before the check: with 2 decimals,
    // 12.347 becomes 1235 steps and is returned as 12.35. The maximum is rounded the same way, so
    // floating point error cannot refuse the maximum itself.
    const double scale = std::pow(10.0, spec.decimals);
    const double units = std::round(value * scale);
    // Refused, never clamped: a bench asked for more than the supply gives is told.
    if (units < 0 || units > std::round(spec.max * scale))
        return std::string(text) + " " + spec.unit + " is out of range: 0 to " + Fixed(spec.max, spec.decimals) + " " +
               spec.unit;
    return MqttCommand{spec.setting, units / scale};
}

}  // namespace

std::variant<MqttCommand, std::string> ParseCommand(std::string_view object, std::string_view payload) {
    const auto spec =
        std::find_if(kCommands.begin(), kCommands.end(), [&](const CommandSpec& s) { return s.object == object; });
    if (spec == kCommands.end()) return "no such command \"" + std::string(object) + "\"";
    // Counts the bytes as received, surrounding spaces included; exactly 64 still pass.
    if (payload.size() > kMaxPayload) return "a payload longer than " + std::to_string(kMaxPayload) + " bytes";
    const std::string_view text = Trimmed(payload);
    if (IsNumber(spec->setting)) return Number(*spec, text);
    if (spec->setting == Setting::Save) {
        if (!SameWord(text, kPress)) return "\"" + std::string(text) + "\" is not " + std::string(kPress);
        return MqttCommand{Setting::Save};
    }
    if (SameWord(text, kOn)) return MqttCommand{spec->setting, 0, true};
    if (SameWord(text, kOff)) return MqttCommand{spec->setting, 0, false};
    return "\"" + std::string(text) + "\" is neither " + std::string(kOn) + " nor " + std::string(kOff);
}

std::string ResultJson(std::string_view object, std::string_view payload, Outcome outcome, std::string_view reason) {
    constexpr std::array<const char*, 3> kOutcomes = {"accepted", "refused", "failed"};
    // kOutcomes is indexed by the enum's value and must keep the order of Outcome. The payload is
    // cut at 64 bytes, which may split a UTF-8 character; the replacing dump below takes care of
    // the broken half.
    nlohmann::json json{{"command", std::string(object)},
                        {"payload", std::string(payload.substr(0, kMaxPayload))},
                        {"result", kOutcomes[static_cast<std::size_t>(outcome)]}};
    if (outcome != Outcome::Accepted) json["reason"] = std::string(reason);
    // A payload is anyone's bytes: what is no UTF-8 is replaced, not thrown.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace mqtt

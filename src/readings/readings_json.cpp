#include "readings/readings_json.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <string_view>

namespace {

// The shortest text that reads back as the same double, and as a float.
void AppendNumber(std::string& json, double value) {
    if (!std::isfinite(value)) {
        json += "null";
        return;
    }
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    json.append(text, static_cast<std::size_t>(end - text));
    if (std::string_view(text, end - text).find_first_of(".e") == std::string_view::npos) json += ".0";
}

}  // namespace

std::string UtcText(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(time).time_since_epoch().count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    const int millis = static_cast<int>((ms % 1000 + 1000) % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return std::string(text, length) + "." + std::to_string(1000 + millis).substr(1) + "Z";
}

std::string ReadingsJson(const Readings& readings) {
    // Written out directly: built as a tree each cycle, it took ten times the
    // instructions of its publish. The keys and the time need no escapes.
    std::string json;
    json.reserve(320);
    const auto key = [&json](const char* name) {
        json += json.empty() ? "{\"" : ",\"";
        json += name;
        json += "\":";
    };
    for (std::size_t r = 0; r < kReadingCount; ++r) {
        const Reading& reading = readings.values[r];
        key(kReadingKeys[r]);
        if (reading.fromSupply && reading.value)
            AppendNumber(json, *reading.value);
        else
            json += "null";
    }
    for (const LampKey& lamp : kLampKeys) {
        key(lamp.key);
        json += readings.status ? ((*readings.status).*lamp.flag ? "true" : "false") : "null";
    }
    key("online");
    json += readings.online ? "true" : "false";
    key("time");
    json += '"' + UtcText(readings.time) + "\"}";
    return json;
}

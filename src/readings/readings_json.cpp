#include "readings/readings_json.h"

#include <ctime>

#include <nlohmann/json.hpp>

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
    nlohmann::json json;
    for (std::size_t r = 0; r < kReadingCount; ++r) {
        const Reading& reading = readings.values[r];
        json[kReadingKeys[r]] = reading.fromSupply && reading.value ? nlohmann::json(*reading.value) : nullptr;
    }
    for (const LampKey& lamp : kLampKeys)
        json[lamp.key] = readings.status ? nlohmann::json((*readings.status).*lamp.flag) : nullptr;
    json["online"] = readings.online;
    json["time"] = UtcText(readings.time);
    return json.dump();
}

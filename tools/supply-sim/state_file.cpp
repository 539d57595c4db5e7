/*
 * Writes and reads the settings through one table of keys and member pointers, so a new entry
 * there is both saved and loaded. Loading starts from the defaults, overlays each readable line
 * and clamps at the end.
 */
#include "state_file.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string_view>

namespace sim {

namespace {

struct Entry {
    const char* key;
    int Settings::*value;
};

constexpr Entry kEntries[] = {
    {"set_centivolts", &Settings::setCentivolts},   {"limit_volts", &Settings::limitVolts},
    {"limit_centiamps", &Settings::limitCentiamps}, {"limit_watts", &Settings::limitWatts},
    {"margin_plus", &Settings::marginPlus},         {"margin_minus", &Settings::marginMinus},
};

void ReadLine(std::string_view line, Settings& settings) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const auto key = line.substr(0, equals);
    const auto text = line.substr(equals + 1);
    for (const auto& entry : kEntries) {
        if (key != entry.key) continue;
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Text after the number, even a space or CR, makes the value unreadable, and the earlier
        // one stays.
        if (error == std::errc() && end == text.data() + text.size()) settings.*entry.value = value;
    }
}

}  // namespace

std::optional<Settings> LoadSettings(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    Settings settings;
    for (std::string line; std::getline(in, line);) ReadLine(line, settings);
    return Clamped(settings);
}

bool SaveSettings(const std::string& path, const Settings& settings) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& entry : kEntries) out << entry.key << '=' << settings.*entry.value << '\n';
        // Closed before the check, because a full disk may show only when the buffer is flushed.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    // rename swaps the file in one step, so a reader finds the old settings or the new, not half
    // of them.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace sim

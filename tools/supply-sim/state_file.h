// The supply's saved memory: a small text file of "key=value" lines, written
// by the save command and read back when the simulator starts.
#pragma once

#include <optional>
#include <string>

#include "settings.h"

namespace sim {

// The settings in path; keys the file lacks or holds unreadable values for keep
// their defaults, and every value is clamped. nullopt when it cannot be opened.
std::optional<Settings> LoadSettings(const std::string& path);

// Replaces path whole (through a temporary file beside it). False on failure.
bool SaveSettings(const std::string& path, const Settings& settings);

}  // namespace sim

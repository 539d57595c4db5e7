// An options file: the settings a service keeps beside its command line, one
// "key=value" a line ("max-voltage=12"), each key the name of a command-line
// option. Blank lines and lines beginning with # say nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Larger files are refused unread.
inline constexpr std::size_t kMaxOptionsFileBytes = 64 * 1024;

// The file's settings as options ("--max-voltage=12"), in its order; or why
// the file is refused ("line 3: unknown key \"max-volts\""). Only the keys
// named are taken.
std::variant<std::vector<std::string>, std::string> ReadOptionsFile(const std::string& path,
                                                                    std::span<const std::string_view> keys);

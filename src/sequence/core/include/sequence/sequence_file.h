// The sequence file: CSV with a header, one step a row. Refused as a whole,
// with the file's line and column, when anything in it is wrong. Plain C++.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "safety/maxima.h"
#include "sequence/sequence_step.h"

namespace sequence {

// A file larger than this is refused unread.
inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;

inline constexpr double kMinDwellSeconds = 0.1;
inline constexpr double kMaxDwellSeconds = 86400;

struct FileError {
    int line = 0;               // 0: the file as a whole
    std::optional<int> column;  // the cell, counted from 1
    std::string message;        // the whole text, "line 4, column 2 (voltage_V): ..."
};

struct SequenceFile {
    std::vector<Step> steps;  // empty when refused
    std::optional<FileError> error;
};

// A setpoint above the bench's maxima refuses the file at its line.
SequenceFile ParseSequence(std::string_view text, const safety::Maxima& maxima = {});

// Reads at most kMaxFileBytes (and one byte more to know) before parsing.
SequenceFile ReadSequenceFile(const std::filesystem::path& path, const safety::Maxima& maxima = {});

}  // namespace sequence

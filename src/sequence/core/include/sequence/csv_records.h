// RFC 4180 text split into records of cells, each cell with the file line it
// starts on. Plain C++.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sequence {

struct CsvCell {
    std::string text;
    int line = 0;
    bool quoted = false;
};

struct CsvRecord {
    std::vector<CsvCell> cells;
    int line = 0;
};

// Where the text cannot be split, and why.
struct CsvError {
    int line = 0;
    int column = 0;  // the cell, counted from 1
    std::string what;
};

struct CsvRecords {
    std::vector<CsvRecord> records;
    std::optional<CsvError> error;
};

// Records end in LF or CR LF; a quoted cell may hold both. Empty lines and
// lines that begin with '#' outside a quoted cell are skipped. A NUL byte
// anywhere refuses the text.
CsvRecords SplitCsv(std::string_view text);

}  // namespace sequence

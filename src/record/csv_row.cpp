/*
 * Builds a recording's header and rows as text. Both put the time first, then the readings, the
 * status flags and the online flag. An unknown value still gets its comma, so later fields stay
 * under their names.
 */
#include "record/csv_row.h"

#include <array>
#include <string_view>

#include "csv/csv_field.h"
#include "csv/local_time.h"
#include "readings/reading_table.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

struct StatusColumn {
    const char* name;
    bool decode::Status::*flag;
};
// Header and rows both follow this order; changing it would misalign rows appended to an existing
// recording, whose header stays.
constexpr std::array<StatusColumn, 5> kStatusColumns = {{
    {"output_on", &decode::Status::output},
    {"overtemp", &decode::Status::overtemp},
    {"fine", &decode::Status::fine},
    {"remote", &decode::Status::remote},
    {"locked", &decode::Status::locked},
}};

// The panel draws its texts as Latin-1; the file is UTF-8.
void AppendUtf8(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        // Two bytes carry the upper two and lower six bits: 0xB0 becomes 0xC2 0xB0.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendField(std::string& out, std::string_view text) {
    std::string utf8;
    for (const char c : text) AppendUtf8(utf8, static_cast<unsigned char>(c));
    csv::AppendField(out, utf8);
}

}  // namespace

std::string CsvHeaderLine() {
    std::string header = "time";
    for (const ReadingSpec& spec : kReadings) header += std::string(",") + spec.csvColumn;
    for (const StatusColumn& column : kStatusColumns) header += std::string(",") + column.name;
    return header + ",online" + kLineEnd;
}

std::string CsvRow(const Readings& s) {
    std::string row = IsoLocalTime(s.time);
    // These come in ReadingId order, the header's names in kReadings order, so the two must agree.
    for (const Reading& reading : s.values) {
        row += ',';
        if (s.online && reading.fromSupply) AppendField(row, reading.text);
    }
    // No status since the supply last answered again: its flags are not known,
    // and a 0 would read as "output off".
    for (const StatusColumn& column : kStatusColumns) {
        row += ',';
        if (s.status) row += (*s.status).*column.flag ? '1' : '0';
    }
    return row + (s.online ? ",1" : ",0") + kLineEnd;
}

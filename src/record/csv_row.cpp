#include "record/csv_row.h"

#include <string_view>

#include "record/local_time.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

// The panel draws its texts as Latin-1; the file is UTF-8.
void AppendUtf8(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendField(std::string& out, std::string_view text) {
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        AppendUtf8(out, static_cast<unsigned char>(c));
    }
    if (quoted) out += '"';
}

}  // namespace

std::string CsvHeaderLine() { return std::string(kCsvHeader) + kLineEnd; }

std::string CsvRow(const PanelSnapshot& s) {
    std::string row = IsoLocalTime(s.time);
    for (const std::string& reading : s.readings) {
        row += ',';
        if (s.online) AppendField(row, reading);
    }
    for (const bool flag : {s.outputOn, s.overtemp, s.fine, s.remote, s.locked, s.online}) row += flag ? ",1" : ",0";
    return row + kLineEnd;
}

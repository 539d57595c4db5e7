#include "record/csv_row.h"

#include <string_view>

#include "csv/csv_field.h"
#include "csv/local_time.h"
#include "readings/reading_table.h"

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
    std::string utf8;
    for (const char c : text) AppendUtf8(utf8, static_cast<unsigned char>(c));
    csv::AppendField(out, utf8);
}

}  // namespace

std::string CsvHeaderLine() {
    std::string header = "time";
    for (const ReadingSpec& spec : kReadings) header += std::string(",") + spec.csvColumn;
    return header + ",output_on,overtemp,fine,remote,locked,online" + kLineEnd;
}

std::string CsvRow(const Readings& s) {
    std::string row = IsoLocalTime(s.time);
    for (const Reading& reading : s.values) {
        row += ',';
        if (s.online && reading.fromSupply) AppendField(row, reading.text);
    }
    const decode::Status status = s.status.value_or(decode::Status{});
    for (const bool flag : {status.output, status.overtemp, status.fine, status.remote, status.locked, s.online})
        row += flag ? ",1" : ",0";
    return row + kLineEnd;
}

/*
 * Turns the text of a CSV file into sequence steps, or into one error that says where the text is
 * wrong. ReadSequenceFile loads the bytes and hands them to ParseSequence, which splits them into
 * records, lets the header fix the column layout, and then checks the width of each record before
 * a RowReader fills a Step from it. The first error ends the reading, and a refused file yields no
 * steps at all, so a caller cannot run half a sequence. The layout ties the parts together: its
 * entry i says what cell i of a record means.
 */
#include "sequence/sequence_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "protocol/protocol.h"
#include "sequence/csv_records.h"

namespace sequence {
namespace {

enum class Column { Dwell, Voltage, Current, Power, MinV, MaxV, MinA, MaxA, OnFail };

struct ColumnSpec {
    Column column;
    const char* name;
    bool required;
};

// clang-format off
constexpr std::array<ColumnSpec, 9> kColumns = {{
    {Column::Dwell, "dwell_s", true},
    {Column::Voltage, "voltage_V", true},
    {Column::Current, "current_A", true},
    {Column::Power, "power_W", false},
    {Column::MinV, "min_V", false},
    {Column::MaxV, "max_V", false},
    {Column::MinA, "min_A", false},
    {Column::MaxA, "max_A", false},
    {Column::OnFail, "on_fail", false},
}};
// clang-format on

struct Range {
    double min;
    double max;
};

constexpr Range kDwellRange = {kMinDwellSeconds, kMaxDwellSeconds};
constexpr Range kVoltageRange = {0, protocol::kMaxOutputVoltage};
constexpr Range kCurrentRange = {0, protocol::kMaxCurrentLimit};
constexpr Range kPowerRange = {0, static_cast<double>(protocol::kMaxPowerLimit)};
// Spans all finite doubles, so a check bound is refused only when it is not a finite number.
constexpr Range kAnyRange = {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    out += text;
    return out + '"';
}

std::string NumberText(double value) {
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return std::string(buffer.data(), end);
}

// Strips blanks and tabs at both ends; text made of nothing else becomes empty, which ReadCell
// takes as an empty cell.
std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlank = " \t";
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

FileError ErrorAt(int line, std::optional<int> column, std::string_view columnName, const std::string& what) {
    std::string message = "line " + std::to_string(line);
    if (column) {
        message += ", column " + std::to_string(*column);
        if (!columnName.empty()) message += " (" + std::string(columnName) + ")";
    }
    return FileError{line, column, message + ": " + what};
}

// Reads one record into one Step. It keeps references, so the record, layout and maxima must
// outlive it, and it indexes cells by layout position without a check, so CheckWidth has to pass
// first. The first refusal is kept in error_ and ends the reading.
class RowReader {
public:
    RowReader(const CsvRecord& record, const std::vector<Column>& layout, const safety::Maxima& maxima)
        : record_(record), layout_(layout), maxima_(maxima) {}

    std::optional<FileError> Read(Step& step) {
        step.line = record_.line;
        for (std::size_t i = 0; i < layout_.size() && !error_; ++i) ReadCell(i, step);
        // The order of the bounds can be judged only now, as the header may put max_V ahead of
        // min_V.
        if (!error_) CheckOrder(step.voltageCheck, "min_V", "max_V");
        if (!error_) CheckOrder(step.currentCheck, "min_A", "max_A");
        return error_;
    }

private:
    static const char* NameOf(Column column) {
        for (const ColumnSpec& spec : kColumns)
            if (spec.column == column) return spec.name;
        return "";
    }

    void Refuse(std::size_t index, const std::string& what) {
        // The cell's own line is reported, not the record's. Columns count from 1 in messages, so
        // index 0 is column 1.
        const CsvCell& cell = record_.cells[index];
        error_ = ErrorAt(cell.line, static_cast<int>(index) + 1, NameOf(layout_[index]), what);
    }

    // Accepts a cell only if the whole trimmed text is one finite number inside the range, both
    // ends included. On a refusal the error is already recorded and the caller gets none.
    std::optional<double> Number(std::size_t index, Range range) {
        const std::string_view text = Trimmed(record_.cells[index].text);
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character it cannot use, so "12 V" is caught by the end
        // test. It also parses "inf" and "nan", which the isfinite test turns away.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
            Refuse(index, "not a number: " + Quoted(record_.cells[index].text));
            return std::nullopt;
        }
        if (value < range.min || value > range.max) {
            Refuse(index, "out of bounds " + NumberText(range.min) + " to " + NumberText(range.max) + ": " +
                              Quoted(record_.cells[index].text));
            return std::nullopt;
        }
        return value + 0.0;  // no negative zero on the wire
    }

    // Two limits apply in turn: the range passed in, then the maximum for this kind of setpoint,
    // whose refusal supplies its own wording.
    std::optional<double> Setpoint(std::size_t index, Range range, setpoint::Kind kind) {
        const std::optional<double> value = Number(index, range);
        if (!value) return value;
        if (const auto why = safety::AboveMaximum(maxima_, kind, *value)) {
            Refuse(index, *why + ": " + Quoted(record_.cells[index].text));
            return std::nullopt;
        }
        return value;
    }

    void ReadCell(std::size_t index, Step& step) {
        const Column column = layout_[index];
        const bool empty = Trimmed(record_.cells[index].text).empty();
        const bool required = column == Column::Dwell || column == Column::Voltage || column == Column::Current;
        if (empty && required) return Refuse(index, "empty");
        // An empty optional cell leaves the Step's default: no power limit, no bound, stop on a
        // failed check. A column absent from the header has the same effect.
        if (empty) return;
        switch (column) {
            case Column::Dwell: Assign(step.dwellSeconds, Number(index, kDwellRange)); break;
            case Column::Voltage:
                Assign(step.voltage, Setpoint(index, kVoltageRange, setpoint::Kind::OutputVoltage));
                break;
            case Column::Current:
                Assign(step.current, Setpoint(index, kCurrentRange, setpoint::Kind::CurrentLimit));
                break;
            case Column::Power: ReadPower(index, step); break;
            case Column::MinV: step.voltageCheck.min = Number(index, kAnyRange); break;
            case Column::MaxV: step.voltageCheck.max = Number(index, kAnyRange); break;
            case Column::MinA: step.currentCheck.min = Number(index, kAnyRange); break;
            case Column::MaxA: step.currentCheck.max = Number(index, kAnyRange); break;
            case Column::OnFail: ReadOnFail(index, step); break;
        }
    }

    // A refused number leaves the target as it was; Read reports the error, so the half-filled
    // step is dropped.
    static void Assign(double& target, std::optional<double> value) {
        if (value) target = *value;
    }

    // The supply takes whole watts; a fraction would be cut off unseen.
    void ReadPower(std::size_t index, Step& step) {
        const std::optional<double> watts = Setpoint(index, kPowerRange, setpoint::Kind::PowerLimit);
        if (!watts) return;
        // 100.0 is accepted as 100 W, while 100.5 is refused.
        if (*watts != std::floor(*watts)) return Refuse(index, "not whole watts: " + Quoted(record_.cells[index].text));
        step.power = static_cast<int>(*watts);
    }

    void ReadOnFail(std::size_t index, Step& step) {
        const std::string_view text = Trimmed(record_.cells[index].text);
        if (text == "stop") {
            step.onFail = OnFail::Stop;
        } else if (text == "continue") {
            step.onFail = OnFail::Continue;
        } else {
            Refuse(index, "neither stop nor continue: " + Quoted(record_.cells[index].text));
        }
    }

    void CheckOrder(const Bounds& bounds, const char* minName, const char* maxName) {
        // Equal bounds are allowed: 5 and 5 let only a value of exactly 5 pass.
        if (!bounds.min || !bounds.max || *bounds.min <= *bounds.max) return;
        // Both bounds are set here, so the max column is in the layout and the search finds it.
        // The error points at the max cell.
        for (std::size_t i = 0; i < layout_.size(); ++i) {
            if (std::string_view(NameOf(layout_[i])) == maxName) {
                return Refuse(i, std::string("below ") + minName + ": " + Quoted(record_.cells[i].text));
            }
        }
    }

    const CsvRecord& record_;
    const std::vector<Column>& layout_;
    const safety::Maxima& maxima_;
    std::optional<FileError> error_;
};

// Columns may come in any order, and optional ones may be missing. Names must match exactly, case
// included, once blanks around them are cut off.
std::optional<FileError> ReadHeader(const CsvRecord& header, std::vector<Column>& layout) {
    std::array<bool, kColumns.size()> seen{};
    for (std::size_t i = 0; i < header.cells.size(); ++i) {
        const CsvCell& cell = header.cells[i];
        const std::string_view name = Trimmed(cell.text);
        const int column = static_cast<int>(i) + 1;
        // The table's size stands for "not found", as no valid index reaches it.
        std::size_t found = kColumns.size();
        for (std::size_t c = 0; c < kColumns.size(); ++c)
            if (name == kColumns[c].name) found = c;
        if (found == kColumns.size()) return ErrorAt(cell.line, column, {}, "unknown column " + Quoted(cell.text));
        if (seen[found]) return ErrorAt(cell.line, column, {}, "column " + Quoted(name) + " given twice");
        seen[found] = true;
        layout.push_back(kColumns[found].column);
    }
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        if (kColumns[c].required && !seen[c]) {
            return ErrorAt(header.line, std::nullopt, {}, "no column " + Quoted(kColumns[c].name));
        }
    }
    return std::nullopt;
}

std::optional<FileError> CheckWidth(const CsvRecord& record, std::size_t width) {
    const std::size_t cells = record.cells.size();
    if (cells == width) return std::nullopt;
    const std::string what =
        std::to_string(cells) + (cells == 1 ? " cell" : " cells") + " where the header has " + std::to_string(width);
    // With a header of 5 columns, a record of 3 cells is reported at column 4 on the line of its
    // last cell; one of 7 cells at column 6 on the line of that extra cell.
    const int column = static_cast<int>(std::min(cells, width)) + 1;  // the first extra or missing cell
    const int line = cells > width ? record.cells[width].line : record.cells.back().line;
    return ErrorAt(line, column, {}, what);
}

SequenceFile Refused(FileError error) { return SequenceFile{{}, std::move(error)}; }

}  // namespace

SequenceFile ParseSequence(std::string_view text, const safety::Maxima& maxima) {
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (text.size() > kMaxFileBytes) return Refused(FileError{0, std::nullopt, "the file is larger than 1 MiB"});
    // Left in place, the byte order mark would become part of the first column's name, and the
    // header would be refused as having an unknown column.
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());

    const CsvRecords csv = SplitCsv(text);
    if (csv.error) return Refused(ErrorAt(csv.error->line, csv.error->column, {}, csv.error->what));
    if (csv.records.empty()) return Refused(FileError{0, std::nullopt, "the file has no header"});

    std::vector<Column> layout;
    if (auto error = ReadHeader(csv.records.front(), layout)) return Refused(std::move(*error));

    SequenceFile file;
    // Record 0 is the header, so the steps start at 1.
    for (std::size_t r = 1; r < csv.records.size(); ++r) {
        const CsvRecord& record = csv.records[r];
        if (auto error = CheckWidth(record, layout.size())) return Refused(std::move(*error));
        Step step;
        if (auto error = RowReader(record, layout, maxima).Read(step)) return Refused(std::move(*error));
        file.steps.push_back(step);
    }
    if (file.steps.empty()) {
        return Refused(ErrorAt(csv.records.front().line, std::nullopt, {}, "no step after the header"));
    }
    return file;
}

SequenceFile ReadSequenceFile(const std::filesystem::path& path, const safety::Maxima& maxima) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refused(FileError{0, std::nullopt, "the file cannot be read"});
    // One byte more than the limit is asked for: a file that is too large fills it and is then
    // refused by ParseSequence, without being read to its end.
    std::string text(kMaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the stream's eof and fail bits, which is the normal case
    // here; only the bad bit means a read error. gcount then gives the true length.
    if (in.bad()) return Refused(FileError{0, std::nullopt, "the file cannot be read"});
    text.resize(static_cast<std::size_t>(in.gcount()));
    return ParseSequence(text, maxima);
}

}  // namespace sequence

/*
 * Walks the text once, front to back, with one position and one line count, and decides at each
 * line start between an empty line, a comment and a record. Each reader leaves the position at the
 * next line start unless it fails. The first failure stops the walk: records completed before it
 * stay in the result beside the error, the broken one is not added.
 */
#include "sequence/csv_records.h"

namespace sequence {
namespace {

class Splitter {
public:
    explicit Splitter(std::string_view text) : text_(text) {}

    // Moves the result out, so a splitter runs only once.
    CsvRecords Run() {
        while (!AtEnd() && !result_.error) {
            if (Peek() == '\n' || (Peek() == '\r' && PeekAt(1) == '\n')) {
                SkipLineEnd();
            } else if (Peek() == '#') {
                SkipComment();
            } else {
                ReadRecord();
            }
        }
        return std::move(result_);
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }
    // Unlike Peek, may look past the end; the NUL it gives there makes a lone CR at the end of the
    // text part of a cell, not a line end.
    char PeekAt(std::size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    bool AtLineEnd() const { return AtEnd() || Peek() == '\n' || (Peek() == '\r' && PeekAt(1) == '\n'); }

    void SkipLineEnd() {
        if (AtEnd()) return;
        pos_ += Peek() == '\r' ? 2 : 1;
        ++line_;
    }

    void SkipComment() {
        while (!AtLineEnd()) {
            if (Peek() == '\0') return Fail(1, "a NUL byte");
            ++pos_;
        }
        SkipLineEnd();
    }

    void Fail(int column, std::string what) {
        if (!result_.error) result_.error = CsvError{line_, column, std::move(what)};
    }

    void ReadRecord() {
        CsvRecord record;
        record.line = line_;
        for (;;) {
            CsvCell cell;
            cell.line = line_;
            const int column = static_cast<int>(record.cells.size()) + 1;
            if (!AtEnd() && Peek() == '"') {
                cell.quoted = true;
                if (!ReadQuoted(cell.text, column)) return;
            } else {
                while (!AtLineEnd() && Peek() != ',') {
                    if (Peek() == '"') return Fail(column, "a quote inside an unquoted cell");
                    if (Peek() == '\0') return Fail(column, "a NUL byte");
                    cell.text += Peek();
                    ++pos_;
                }
            }
            record.cells.push_back(std::move(cell));
            if (AtLineEnd()) break;
            if (Peek() != ',') return Fail(column, "text after the closing quote");
            ++pos_;
        }
        SkipLineEnd();
        result_.records.push_back(std::move(record));
    }

    // Starts on the opening quote and stops just past the closing one; "a""b" gives a"b.
    bool ReadQuoted(std::string& text, int column) {
        const int opened = line_;
        ++pos_;
        for (;;) {
            if (AtEnd()) {
                // The search has run to the end of the text; the error belongs where the quote was
                // opened.
                line_ = opened;
                Fail(column, "a quote that is not closed");
                return false;
            }
            const char c = Peek();
            if (c == '\0') {
                Fail(column, "a NUL byte");
                return false;
            }
            ++pos_;
            if (c == '"') {
                if (AtEnd() || Peek() != '"') return true;
                ++pos_;
            } else if (c == '\n') {
                ++line_;
            }
            text += c;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    CsvRecords result_;
};

}  // namespace

CsvRecords SplitCsv(std::string_view text) { return Splitter(text).Run(); }

}  // namespace sequence

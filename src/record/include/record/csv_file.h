// A recording's target, one row a snapshot, the header first into a new file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "readings/panel_snapshot.h"
#include "record/line_file.h"

class CsvFile {
public:
    static constexpr std::size_t kMostPending = LineFile::kMostPending;

    // Null when the target cannot be opened or its header not written, with
    // why in reason; see LineFile::Open.
    static std::unique_ptr<CsvFile> Open(const std::string& path, std::string* reason = nullptr);

    // False when the row could not be handed to the target, Problem() then
    // saying why where it can.
    bool Write(const PanelSnapshot& snapshot);
    const std::string& Path() const { return file_->Path(); }
    const std::string& Problem() const { return file_->Problem(); }

private:
    explicit CsvFile(std::unique_ptr<LineFile> file) : file_(std::move(file)) {}

    std::unique_ptr<LineFile> file_;
};

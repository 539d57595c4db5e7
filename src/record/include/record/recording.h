// Recording as an observer of the panel: every snapshot a row while a file is
// open. A file that fails is reported once and closed; the panel never learns.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "readings/panel_snapshot.h"
#include "record/csv_file.h"

class Recording {
public:
    // The target as TargetText names it.
    using FailureReport = std::function<void(const std::string& target)>;

    explicit Recording(FailureReport report);

    // False, after the report, when the file cannot be opened.
    bool Start(const std::string& path);
    // Records into a target opened already; none starts nothing.
    void Start(std::unique_ptr<CsvFile> file);
    void Stop();
    bool Active() const { return file_ != nullptr; }
    // The file recorded into; empty when none is.
    std::string Path() const { return file_ ? file_->Path() : std::string(); }

    void Observe(const PanelSnapshot& snapshot);

private:
    FailureReport report_;
    std::unique_ptr<CsvFile> file_;
};

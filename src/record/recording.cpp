/*
 * Holds at most one open file: Start puts one in place, Observe writes to it until a write fails.
 */
#include "record/recording.h"

Recording::Recording(FailureReport report) : report_(std::move(report)) {}

bool Recording::Start(const std::string& path) {
    std::string reason;
    std::unique_ptr<CsvFile> file = CsvFile::Open(path, &reason);
    if (!file) {
        report_(TargetText(path, reason));
        return false;
    }
    file_ = std::move(file);
    return true;
}

void Recording::Start(std::unique_ptr<CsvFile> file) { file_ = std::move(file); }

void Recording::Stop() { file_.reset(); }

void Recording::Observe(const PanelSnapshot& snapshot) {
    if (!file_ || file_->Write(snapshot)) return;
    // Taken before Stop destroys the file; reporting last lets the callback already see Active()
    // as false.
    const std::string target = TargetText(file_->Path(), file_->Problem());
    Stop();
    report_(target);
}

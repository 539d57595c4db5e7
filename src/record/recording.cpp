#include "record/recording.h"

Recording::Recording(FailureReport report) : report_(std::move(report)) {}

bool Recording::Start(const std::string& path) {
    std::unique_ptr<CsvFile> file = CsvFile::Open(path);
    if (!file) {
        report_(path);
        return false;
    }
    file_ = std::move(file);
    return true;
}

void Recording::Stop() { file_.reset(); }

void Recording::Observe(const PanelSnapshot& snapshot) {
    if (!file_ || file_->Write(snapshot)) return;
    const std::string path = file_->Path();
    Stop();
    report_(path);
}

#include "record/csv_file.h"

#include "record/csv_row.h"

CsvFile::CsvFile(std::string path)
    : path_(std::move(path)), out_(path_, std::ios::out | std::ios::app | std::ios::binary) {}

std::unique_ptr<CsvFile> CsvFile::Open(const std::string& path) {
    std::unique_ptr<CsvFile> file(new CsvFile(path));
    if (!file->out_.is_open()) return nullptr;
    file->out_.seekp(0, std::ios::end);
    const bool empty = file->out_.tellp() <= 0;
    if (empty && !file->Put(CsvHeaderLine())) return nullptr;
    return file;
}

bool CsvFile::Write(const PanelSnapshot& snapshot) { return Put(CsvRow(snapshot)); }

bool CsvFile::Put(const std::string& line) {
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
    return out_.good();
}

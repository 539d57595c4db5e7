/*
 * Turns each snapshot into one CSV row and hands it to a LineFile, which holds the target and its
 * header.
 */
#include "record/csv_file.h"

#include "record/csv_row.h"

std::unique_ptr<CsvFile> CsvFile::Open(const std::string& path, std::string* reason) {
    std::unique_ptr<LineFile> file = LineFile::Open(path, CsvHeaderLine(), reason);
    if (!file) return nullptr;
    return std::unique_ptr<CsvFile>(new CsvFile(std::move(file)));
}

bool CsvFile::Write(const PanelSnapshot& snapshot) { return file_->Put(CsvRow(snapshot)); }

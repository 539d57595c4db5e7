// A recording's file: opened for appending, one flushed row a snapshot.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "panel/panel_snapshot.h"

class CsvFile {
public:
    // Null when the file cannot be opened or its header not written. The
    // header goes only into a new or empty file; earlier rows are never touched.
    static std::unique_ptr<CsvFile> Open(const std::string& path);

    // Written and flushed at once, so a crash loses at most this row; false
    // when it could not be.
    bool Write(const PanelSnapshot& snapshot);
    const std::string& Path() const { return path_; }

private:
    explicit CsvFile(std::string path);
    bool Put(const std::string& line);

    std::string path_;
    std::ofstream out_;
};

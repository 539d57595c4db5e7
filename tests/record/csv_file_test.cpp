// The recording's file: header once, appending, each row on disk at once, and
// the files that cannot be written.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/file_size_limit.h"
#include "fakes/scratch_dir.h"
#include "fakes/snapshots.h"
#include "record/csv_file.h"
#include "record/csv_row.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class Where { kTempDir, kMissingDir, kDevFull };

struct FileCase {
    const char* name;
    Where where;
    std::optional<std::string> before;  // the file's text before; none: no file
    std::vector<PanelSnapshot> snapshots;
    long sizeLimit;  // bytes a file may grow to; 0: no limit
    bool opens;
    std::size_t rowsWritten;
    bool withHeader;  // the header at the start of what the recording added
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

PanelSnapshot Offline() {
    PanelSnapshot s;
    s.time = std::chrono::system_clock::now();
    SetTexts(s, {"00.00", "0.000", "000.0", "00", "0.00", "000", "", ""}, false);
    return s;
}

class CsvFiles : public testing::TestWithParam<FileCase> {
protected:
    fs::path PathFor(Where where) const {
        switch (where) {
            case Where::kMissingDir: return dir_.Path() / "missing" / "readings.csv";
            case Where::kDevFull: return "/dev/full";
            case Where::kTempDir: break;
        }
        return dir_.Path() / "readings.csv";
    }

    ScratchDir dir_;
};

TEST_P(CsvFiles, AppendTheRowsAndReportWhatCouldNotBeWritten) {
    const FileCase& c = GetParam();
    const fs::path path = PathFor(c.where);
    if (c.before) std::ofstream(path, std::ios::binary) << *c.before;

    std::string expected = c.before.value_or("");
    if (c.withHeader) expected += CsvHeaderLine();
    std::size_t written = 0;
    bool opened = false;
    {
#ifndef _WIN32
        std::optional<FileSizeLimit> limit;
        if (c.sizeLimit > 0) limit.emplace(c.sizeLimit);
#endif
        const auto file = CsvFile::Open(path.string());
        opened = file != nullptr;
        for (std::size_t i = 0; file && i < c.snapshots.size(); ++i) {
            if (!file->Write(c.snapshots[i])) break;
            ++written;
            expected += CsvRow(c.snapshots[i]);
            // On disk while the file is still open: a crash now loses nothing.
            EXPECT_EQ(ReadAll(path), expected) << "after row " << i;
        }
    }
    EXPECT_EQ(opened, c.opens);
    EXPECT_EQ(written, c.rowsWritten);
    if (c.where == Where::kTempDir) {
        const std::string text = ReadAll(path);
        EXPECT_EQ(text.substr(0, expected.size()), expected) << "earlier rows are kept whole";
        if (c.rowsWritten == c.snapshots.size()) {
            EXPECT_EQ(text, expected);
        }
    }
    if (c.where == Where::kMissingDir) {
        EXPECT_FALSE(fs::exists(path.parent_path()));
    }
}

const std::string kOldRows = "time,voltage_V\r\n2026-12-22T14:03:07.125+01:00,12.00\r\n";
const std::vector<PanelSnapshot> kTwoRows{FullCycle(), Offline()};
const std::vector<PanelSnapshot> kManyRows(20, FullCycle());
// The header and one row fit, the second row does not.
const long kRoomForOneRow = static_cast<long>(CsvHeaderLine().size() + CsvRow(FullCycle()).size() + 10);

INSTANTIATE_TEST_SUITE_P(
    Csv, CsvFiles,
    testing::Values(FileCase{"NewFileGetsTheHeaderOnce", Where::kTempDir, std::nullopt, kTwoRows, 0, true, 2, true},
                    FileCase{"EmptyFileGetsTheHeader", Where::kTempDir, "", kTwoRows, 0, true, 2, true},
                    FileCase{"ExistingRowsAreKeptAndAppendedTo", Where::kTempDir, kOldRows, kTwoRows, 0, true, 2,
                             false},
                    FileCase{"MissingDirectory", Where::kMissingDir, std::nullopt, kTwoRows, 0, false, 0, false},
                    FileCase{"FullDeviceTakesNoHeader", Where::kDevFull, std::nullopt, kTwoRows, 0, false, 0, false},
#ifndef _WIN32
                    FileCase{"FullDiskAfterTheFirstRow", Where::kTempDir, std::nullopt, kManyRows, kRoomForOneRow,
                             true, 1, true},
                    FileCase{"FullDiskBeforeTheHeader", Where::kTempDir, std::nullopt, kTwoRows, 20, false, 0,
                             false},
#endif
                    FileCase{"NoRowsOnlyTheHeader", Where::kTempDir, std::nullopt, {}, 0, true, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

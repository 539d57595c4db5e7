// Recording as the panel's observer: a file that fails is reported once and
// recording stops.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fakes/file_size_limit.h"
#include "fakes/scratch_dir.h"
#include "fakes/snapshots.h"
#include "record/csv_row.h"
#include "record/recording.h"

namespace {

namespace fs = std::filesystem;

class RecordingTest : public testing::Test {
protected:
    std::string Path(const char* name) const { return dir_ / name; }

    // Each call of the callback adds one entry. The vector is declared ahead of the recording,
    // whose callback writes to it, so it is there for as long as the recording is.
    std::vector<std::string> reports;
    Recording recording{[this](const std::string& path) { reports.push_back(path); }};
    ScratchDir dir_;
};

TEST_F(RecordingTest, WritesARowForEverySnapshotUntilStopped) {
    ASSERT_TRUE(recording.Start(Path("r.csv")));
    EXPECT_TRUE(recording.Active());
    recording.Observe(FullCycle());
    recording.Observe(FullCycle());
    recording.Stop();
    recording.Observe(FullCycle());
    EXPECT_FALSE(recording.Active());
    // The third snapshot came after Stop, so the file holds the header and two rows. FullCycle
    // takes the current time, so the sum relies on a row's length not changing with it.
    EXPECT_EQ(fs::file_size(Path("r.csv")), CsvHeaderLine().size() + 2 * CsvRow(FullCycle()).size());
    EXPECT_TRUE(reports.empty());
}

TEST_F(RecordingTest, AFileThatCannotBeOpenedIsReportedAndNothingRecords) {
    const std::string path = Path("missing/r.csv");
    EXPECT_FALSE(recording.Start(path));
    EXPECT_FALSE(recording.Active());
    recording.Observe(FullCycle());
    // Start has made the one report itself; the snapshot observed afterwards adds none.
    EXPECT_EQ(reports, std::vector<std::string>{path + " (its folder does not exist)"});
}

TEST_F(RecordingTest, AFullDiskStopsTheRecordingWithOneReport) {
    const std::string path = Path("r.csv");
    ASSERT_TRUE(recording.Start(path));
    // Room for the header, three whole rows and five bytes more, so the limit falls inside the
    // fourth row.
    const auto room = CsvHeaderLine().size() + 3 * CsvRow(FullCycle()).size() + 5;
    {
        // The limit is scoped to this block, so the Observe further down runs without it: a size
        // that stays the same there shows that the recording has stopped.
        FileSizeLimit limit(room);
        for (int i = 0; i < 10; ++i) recording.Observe(FullCycle());
    }
    EXPECT_FALSE(recording.Active());
    EXPECT_EQ(reports, std::vector<std::string>{path});
    const auto size = fs::file_size(path);
    EXPECT_LE(size, room);
    // Nothing more goes to the file once the recording has stopped.
    recording.Observe(FullCycle());
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_EQ(reports.size(), 1u);
}

// A FIFO's reader that takes nothing: the poll goes on, and the recording stops
// with one report once the rows waiting for it pass 64 KiB.
TEST_F(RecordingTest, AReaderThatFallsBehindStopsTheRecordingWithOneReportAndItsReason) {
    const std::string path = Path("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Nothing has the FIFO open for reading yet, so Start has to fail with that reason and not
    // block until a reader comes.
    EXPECT_FALSE(recording.Start(path));
    EXPECT_EQ(reports, std::vector<std::string>{path + " (no program reads from it)"});
    reports.clear();

    // Without O_NONBLOCK this open would wait for a writer, which only the Start below brings.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(recording.Start(path));
    // The reader never reads, so the rows pile up. The bound of 3000 ends the loop should the
    // recording never stop, and the next check then fails.
    for (int i = 0; i < 3000 && recording.Active(); ++i) recording.Observe(FullCycle());
    EXPECT_FALSE(recording.Active());
    EXPECT_EQ(reports, std::vector<std::string>{path + " (its reader fell more than 64 KiB behind)"});
    ::close(reader);
}

}  // namespace

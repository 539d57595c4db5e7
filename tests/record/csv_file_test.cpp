// The recording's file: header once, appending, each row on disk at once, and
// the files that cannot be written.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "fakes/file_size_limit.h"
#include "fakes/scratch_dir.h"
#include "fakes/snapshots.h"
#include "fakes/unprivileged.h"
#include "record/csv_file.h"
#include "record/csv_row.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF pairs as they are on disk, which the byte comparisons below need. A
// file that cannot be opened reads as an empty string, so an absent file and an empty one look the
// same here.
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
    // Counts the rows that Write accepted before its first refusal, not the rows offered:
    // FullDiskAfterTheFirstRow offers 20 and expects 1.
    std::size_t rowsWritten;
    bool withHeader;           // the header at the start of what the recording added
    std::string lineEnd = "";  // what ends the old file's last row before the new ones
    friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

PanelSnapshot Offline() {
    PanelSnapshot s;
    // The clock is read at each call, so two calls may give rows with different times. A test that
    // writes the snapshot and compares it with CsvRow has to use one stored value for both.
    s.time = std::chrono::system_clock::now();
    SetTexts(s, {"00.00", "0.000", "000.0", "00", "0.00", "000", "", ""}, false);
    return s;
}

class CsvFiles : public testing::TestWithParam<FileCase> {
protected:
    // The switch names each enumerator and has no default, so a compiler that warns about
    // unhandled enumerators points here when one is added. kTempDir leaves the switch for the
    // return below it.
    fs::path PathFor(Where where) const {
        switch (where) {
            case Where::kMissingDir: return dir_.Path() / "missing" / "readings.csv";
            // On Linux this device can be opened, but each write to it fails as on a full disk.
            // The open itself therefore succeeds and the header is the first thing to fail.
            case Where::kDevFull: return "/dev/full";
            case Where::kTempDir: break;
        }
        return dir_.Path() / "readings.csv";
    }

    // The test framework builds a new fixture for each case, so no case finds a readings.csv left
    // by another.
    ScratchDir dir_;
};

// The text the file should hold is built up in expected, step by step with the writes, and
// compared with the disk after each accepted row. The first refused row ends the writing.
TEST_P(CsvFiles, AppendTheRowsAndReportWhatCouldNotBeWritten) {
    const FileCase& c = GetParam();
    const fs::path path = PathFor(c.where);
    // An empty string still counts as a value, so it creates a file of zero bytes, while nullopt
    // leaves the path without a file. The temporary stream closes at the end of the statement,
    // before CsvFile opens the same path and before a size limit applies.
    if (c.before) std::ofstream(path, std::ios::binary) << *c.before;

    // For ARowCutInItsLineEndIsEndedFirst the old text ends in a carriage return and lineEnd is a
    // line feed, so the two complete one CR LF before the first new row.
    std::string expected = c.before.value_or("") + c.lineEnd;
    if (c.withHeader) expected += CsvHeaderLine();
    std::size_t written = 0;
    bool opened = false;
    {
        // Declared before file, so it is destroyed after it: the file is closed while the limit
        // still holds, and closing cannot add bytes that the limit had kept out. The inner block
        // ends both before the final checks read the file.
        std::optional<FileSizeLimit> limit;
        if (c.sizeLimit > 0) limit.emplace(c.sizeLimit);
        const auto file = CsvFile::Open(path.string());
        opened = file != nullptr;
        // A null file skips the loop, leaving written at 0 for the cases that expect no open.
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
        // Only the start is compared, because a row refused at the size limit may have left some
        // of its bytes behind the whole ones. The exact comparison below is for the cases where no
        // row was refused.
        EXPECT_EQ(text.substr(0, expected.size()), expected) << "earlier rows are kept whole";
        if (c.rowsWritten == c.snapshots.size()) {
            EXPECT_EQ(text, expected);
        }
    }
    if (c.where == Where::kMissingDir) {
        // A failed open must not create the missing folder as a side effect.
        EXPECT_FALSE(fs::exists(path.parent_path()));
    }
}

// This header has two columns, unlike CsvHeaderLine(), so the case that appends to it also shows
// that a file with other columns gets no second header.
const std::string kOldRows = "time,voltage_V\r\n2026-12-22T14:03:07.125+01:00,12.00\r\n";
// Built once, so the time in the Offline() row is fixed and CsvRow gives the same text for the
// expected value as Write put in the file.
const std::vector<PanelSnapshot> kTwoRows{FullCycle(), Offline()};
const std::vector<PanelSnapshot> kManyRows(20, FullCycle());
// The header and one row fit, the second row does not.
const long kRoomForOneRow = static_cast<long>(CsvHeaderLine().size() + CsvRow(FullCycle()).size() + 10);

// The fields after the snapshots are the size limit, whether Open succeeds, the rows accepted,
// whether a header is added, and the line end put before the new rows. A lone line feed counts as
// a complete line end, so "time\n" gets nothing in between. The limit of 20 bytes is too small for
// the header, whose first three column names with their commas already take 24, so Open itself has
// to fail.
INSTANTIATE_TEST_SUITE_P(
    Csv, CsvFiles,
    testing::Values(
        FileCase{"NewFileGetsTheHeaderOnce", Where::kTempDir, std::nullopt, kTwoRows, 0, true, 2, true},
        FileCase{"EmptyFileGetsTheHeader", Where::kTempDir, "", kTwoRows, 0, true, 2, true},
        FileCase{"ExistingRowsAreKeptAndAppendedTo", Where::kTempDir, kOldRows, kTwoRows, 0, true, 2, false},
        // A full disk left the last row without its line end, or half of it.
        FileCase{"ARowCutShortIsEndedFirst", Where::kTempDir, kOldRows + "2026-12-22T14:03:08.1", kTwoRows, 0, true, 2,
                 false, "\r\n"},
        FileCase{"ARowCutInItsLineEndIsEndedFirst", Where::kTempDir, kOldRows + "2026,12.00\r", kTwoRows, 0, true, 2,
                 false, "\n"},
        FileCase{"ALineFeedEndsALineToo", Where::kTempDir, "time\n", kTwoRows, 0, true, 2, false},
        FileCase{"MissingDirectory", Where::kMissingDir, std::nullopt, kTwoRows, 0, false, 0, false},
        FileCase{"FullDeviceTakesNoHeader", Where::kDevFull, std::nullopt, kTwoRows, 0, false, 0, false},
        FileCase{"FullDiskAfterTheFirstRow", Where::kTempDir, std::nullopt, kManyRows, kRoomForOneRow, true, 1, true},
        FileCase{"FullDiskBeforeTheHeader", Where::kTempDir, std::nullopt, kTwoRows, 20, false, 0, false},
        FileCase{"NoRowsOnlyTheHeader", Where::kTempDir, std::nullopt, {}, 0, true, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads what a stream's far end got, without waiting for more.
std::string Drain(int fd) {
    std::string got;
    char buffer[4096];
    // The descriptor must be non-blocking, or the read after the last byte would wait. The loop
    // ends on 0, when no writer is left, and on -1, which is also what an empty stream gives while
    // a writer is still there.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    return got;
}

enum class Stream { kFifo, kPipeAsDevStdout, kTerminal };

struct StreamCase {
    const char* name;
    Stream stream;
};

// A target that cannot seek: a FIFO, a pipe named as /dev/stdout names it, a terminal.
class CsvStreams : public testing::TestWithParam<StreamCase> {
protected:
    // The reading end is ready before the test body opens path_, which a FIFO needs: without a
    // reader CsvFile refuses it. The checks are EXPECT because the framework's fatal assertions
    // cannot be used in a constructor.
    CsvStreams() {
        switch (GetParam().stream) {
            case Stream::kFifo:
                path_ = (dir_.Path() / "fifo").string();
                EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
                // With O_NONBLOCK this open returns at once although nobody writes yet; without
                // it, it would wait for a writer that only the test body brings.
                reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
                break;
            case Stream::kPipeAsDevStdout: {
                int ends[2];
                EXPECT_EQ(::pipe2(ends, O_NONBLOCK), 0);
                reader_ = ends[0];
                writer_ = ends[1];
                // The name leads to the pipe only while this process keeps writer_ open, so the
                // descriptor is held until the destructor.
                path_ = "/proc/self/fd/" + std::to_string(writer_);
                break;
            }
            case Stream::kTerminal:
                // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the
                // test process. The other end can be opened only after grantpt and unlockpt.
                reader_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
                EXPECT_EQ(::grantpt(reader_), 0);
                EXPECT_EQ(::unlockpt(reader_), 0);
                // ptsname returns a pointer to storage that a later call may overwrite, so the
                // name is copied into the string right away.
                path_ = ::ptsname(reader_);
                // Raw, so that the far end reads the bytes as written.
                const int slave = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
                // Filled from the current settings first, so that cfmakeraw changes only what raw
                // mode needs. With output processing left on, a line feed could arrive as CR LF
                // and the row's own CR LF as CR CR LF.
                termios tio{};
                ::tcgetattr(slave, &tio);
                ::cfmakeraw(&tio);
                ::tcsetattr(slave, TCSANOW, &tio);
                writer_ = slave;
                break;
        }
        EXPECT_GE(reader_, 0);
    }
    // Runs before the members are destroyed, so the descriptors are closed before dir_ goes. The
    // FIFO case never sets writer_, and its -1 is skipped.
    ~CsvStreams() override {
        for (int fd : {reader_, writer_})
            if (fd >= 0) ::close(fd);
    }

    std::string path_;
    int reader_ = -1;
    int writer_ = -1;
    ScratchDir dir_;
};

// Each Drain empties the stream, so the next comparison sees only what the step before it sent.
// The header has to arrive from Open alone, before any row is written.
TEST_P(CsvStreams, GetTheHeaderFirstAndTheRowsAfter) {
    auto file = CsvFile::Open(path_);
    ASSERT_TRUE(file);
    EXPECT_EQ(Drain(reader_), CsvHeaderLine());
    const auto cycle = FullCycle();
    ASSERT_TRUE(file->Write(cycle));
    EXPECT_EQ(Drain(reader_), CsvRow(cycle)) << "at once, not when the file is closed";
    const auto offline = Offline();
    ASSERT_TRUE(file->Write(offline));
    EXPECT_EQ(Drain(reader_), CsvRow(offline));
}

INSTANTIATE_TEST_SUITE_P(Csv, CsvStreams,
                         testing::Values(StreamCase{"Fifo", Stream::kFifo},
                                         StreamCase{"PipeAsDevStdout", Stream::kPipeAsDevStdout},
                                         StreamCase{"Terminal", Stream::kTerminal}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnopenedCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> make;  // the target, made in dir
    bool unprivileged;
    std::string reason;
    friend void PrintTo(const UnopenedCase& c, std::ostream* os) { *os << c.name; }
};

class CsvUnopened : public testing::TestWithParam<UnopenedCase> {};

TEST_P(CsvUnopened, IsRefusedWithTheReason) {
    const UnopenedCase& c = GetParam();
    ScratchDir dir;
    // The target is made with the rights the test started with, before any switch to the
    // unprivileged user; that user could not prepare the locked folder.
    const fs::path path = c.make(dir.Path());
    std::optional<Unprivileged> user;
    if (c.unprivileged) {
        user.emplace();
        // Without this stop, a switch that did not take effect would let the open run with the
        // starting rights and make the result meaningless.
        ASSERT_TRUE(user->Active());
    }
    std::string reason;
    EXPECT_FALSE(CsvFile::Open(path.string(), &reason));
    EXPECT_EQ(reason, c.reason);
    // TargetText has to join the two as path, space and the reason in parentheses, the form in
    // which the record tool reports a target it could not open.
    EXPECT_EQ(TargetText(path.string(), reason), path.string() + " (" + c.reason + ")");
}

// The missing folder has a wording of its own, where the system would say "No such file or
// directory". The other three expect the system's own error texts in English, so they depend on
// the messages not being translated.
INSTANTIATE_TEST_SUITE_P(Csv, CsvUnopened,
                         testing::Values(UnopenedCase{"MissingFolder",
                                                      [](const fs::path& d) { return d / "missing" / "r.csv"; }, false,
                                                      "its folder does not exist"},
                                         UnopenedCase{"AFolderInItsPlace",
                                                      [](const fs::path& d) {
                                                          fs::create_directory(d / "r.csv");
                                                          return d / "r.csv";
                                                      },
                                                      false, "Is a directory"},
                                         UnopenedCase{"BelowAFile",
                                                      [](const fs::path& d) {
                                                          // A regular file stands where the path needs a
                                                          // folder, so the lookup fails before r.csv itself
                                                          // matters.
                                                          std::ofstream(d / "plain") << "x";
                                                          return d / "plain" / "r.csv";
                                                      },
                                                      false, "Not a directory"},
                                         UnopenedCase{"AFolderTheUserMayNotWrite",
                                                      [](const fs::path& d) {
                                                          fs::create_directory(d / "locked");
                                                          fs::permissions(d / "locked", fs::perms::owner_all);
                                                          Unprivileged::GiveAway(d / "locked");
                                                          // Mode 0500 lets the owner enter and list the folder
                                                          // but not create a file in it. It is set last, after
                                                          // the folder has been given away, which takes a
                                                          // process that may still change a folder it no
                                                          // longer owns.
                                                          fs::permissions(d / "locked", fs::perms::owner_read |
                                                                                            fs::perms::owner_exec);
                                                          return d / "locked" / "r.csv";
                                                      },
                                                      true, "Permission denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

class CsvFifo : public testing::Test {
protected:
    CsvFifo() { EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0); }

    // Must stay above path_: members are initialized in the order of declaration, and path_ is
    // built from dir_. Both are ready when the constructor body makes the FIFO.
    ScratchDir dir_;
    const std::string path_ = (dir_.Path() / "fifo").string();
};

// An ordinary open for writing waits until a reader comes, so this test would hang if Open used
// one. A non-blocking open fails at once instead.
TEST_F(CsvFifo, WithoutAReaderIsRefusedAtOnceWithTheReason) {
    std::string reason;
    EXPECT_FALSE(CsvFile::Open(path_, &reason));
    EXPECT_EQ(reason, "no program reads from it");
}

// Each write returns at once; the rows a slow reader has not taken wait, up to 64 KiB.
TEST_F(CsvFifo, AReaderThatFallsBehindStopsTheRowsAfter64KiBWithoutAWait) {
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto file = CsvFile::Open(path_);
    ASSERT_TRUE(file);
    // One size serves for all the rows, since the time has a fixed width and the readings are the
    // same each time.
    const std::size_t row = CsvRow(FullCycle()).size();
    // The bound in the loop ends the test even if Write never refuses. A row is 81 bytes, so 10000
    // of them would be 810,000 bytes, far more than the pipe and the 64 KiB of waiting rows can
    // take.
    std::size_t accepted = 0;
    while (accepted < 10000 && file->Write(FullCycle())) ++accepted;
    EXPECT_EQ(file->Problem(), "its reader fell more than 64 KiB behind");

    const std::string got = Drain(reader);
    EXPECT_EQ(got.substr(0, CsvHeaderLine().size()), CsvHeaderLine());
    // All the bytes accepted, header included; less what the pipe gave up, this is what was
    // waiting in CsvFile. If the pipe took 65536 bytes, 1616 rows of 81 and the 158 of the header
    // make 131054, so 65518 waited. One more row would make 65599, past the 65536 allowed.
    const std::size_t held = CsvHeaderLine().size() + accepted * row;
    EXPECT_LE(held - got.size(), CsvFile::kMostPending) << "the rows taken waited no more than 64 KiB";
    EXPECT_GT(held + row - got.size(), CsvFile::kMostPending) << "the row refused would have gone past it";
    // Closing is the last chance for the waiting bytes to go out, so the pipe, emptied above, is
    // read once more after it.
    file.reset();
    EXPECT_EQ(Drain(reader), "") << "what waited is not sent after the stop";
    ::close(reader);
}

// Writing to a FIFO whose reader has gone raises SIGPIPE, which by default ends the process.
// Getting past the Write shows that it was held off and turned into a refusal with a reason.
TEST_F(CsvFifo, AReaderThatGoesAwayStopsTheRowsAndNotTheProgram) {
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The reader must still be open here, or Open would refuse the FIFO and the test would never
    // reach the write.
    auto file = CsvFile::Open(path_);
    ASSERT_TRUE(file);
    ::close(reader);
    EXPECT_FALSE(file->Write(FullCycle()));
    EXPECT_EQ(file->Problem(), "no program reads from it");
}

}  // namespace
